// What the screens tell the user when the program would not copy a secret,
// kept apart from the shared dictionaries.
import type { Locale, ScreenDictionary } from "../i18n";
import { screenEntry } from "../i18n";

export interface SecretCopyTexts {
  /** Refused: no click, or Enter or Space, of the user's came right before it. */
  readonly needsInput: string;
  /** Refused: no wallet is unlocked. */
  readonly locked: string;
  /** Failed otherwise (the clipboard was unavailable, say). */
  readonly failed: string;
}

const en: SecretCopyTexts = {
  needsInput: "Not copied. A secret is copied only right after you click, or press Enter or Space, in this window. Try again.",
  locked: "Not copied. The wallet is locked. Unlock it to copy this secret.",
  failed: "Could not copy. Copy the text by hand.",
};

const fr: SecretCopyTexts = {
  needsInput:
    "Rien n’a été copié. Un secret n’est copié que juste après votre propre clic, ou un appui sur Entrée ou Espace, dans cette fenêtre. Réessayez.",
  locked: "Rien n’a été copié. Le portefeuille est verrouillé. Déverrouillez-le pour copier ce secret.",
  failed: "Copie impossible. Copiez le texte à la main.",
};

export const SECRET_COPY_TEXTS: ScreenDictionary<SecretCopyTexts> = {
  "en-US": en,
  "en-CA": en,
  fr,
  "fr-CA": fr,
  de: {
    needsInput:
      "Nicht kopiert. Geheime Daten werden nur direkt nach Ihrem eigenen Klick oder einem Druck auf die Eingabe- oder Leertaste in diesem Fenster kopiert. Versuchen Sie es erneut.",
    locked: "Nicht kopiert. Das Wallet ist gesperrt. Entsperren Sie es, um diese geheimen Daten zu kopieren.",
    failed: "Kopieren nicht möglich. Kopieren Sie den Text von Hand.",
  },
  it: {
    needsInput:
      "Non copiato. Un dato segreto viene copiato solo subito dopo un tuo clic, o la pressione di Invio o della barra spaziatrice, in questa finestra. Riprova.",
    locked: "Non copiato. Il wallet è bloccato. Sbloccalo per copiare questo dato segreto.",
    failed: "Impossibile copiare. Copia il testo a mano.",
  },
  es: {
    needsInput:
      "No se copió. Un dato secreto solo se copia justo después de tu propio clic, o de pulsar Intro o Espacio, en esta ventana. Inténtalo de nuevo.",
    locked: "No se copió. El monedero está bloqueado. Desbloquéalo para copiar este dato secreto.",
    failed: "No se pudo copiar. Copia el texto a mano.",
  },
  "pt-BR": {
    needsInput:
      "Não copiado. Um dado secreto só é copiado logo após o seu próprio clique, ou após você pressionar Enter ou Espaço, nesta janela. Tente novamente.",
    locked: "Não copiado. A carteira está bloqueada. Desbloqueie-a para copiar este dado secreto.",
    failed: "Não foi possível copiar. Copie o texto manualmente.",
  },
  ru: {
    needsInput:
      "Не скопировано. Секретные данные копируются только сразу после вашего собственного щелчка или нажатия Enter или пробела в этом окне. Попробуйте ещё раз.",
    locked:
      "Не скопировано. Кошелёк заблокирован. Разблокируйте его, чтобы скопировать эти секретные данные.",
    failed: "Не удалось скопировать. Скопируйте текст вручную.",
  },
  hi: {
    needsInput:
      "कॉपी नहीं हुआ। गोपनीय जानकारी केवल इस विंडो में आपके अपने क्लिक, या Enter या Space दबाने के ठीक बाद ही कॉपी होती है। फिर से कोशिश करें।",
    locked: "कॉपी नहीं हुआ। वॉलेट लॉक है। यह गोपनीय जानकारी कॉपी करने के लिए उसे अनलॉक करें।",
    failed: "कॉपी नहीं हो सका। टेक्स्ट को स्वयं कॉपी करें।",
  },
  ja: {
    needsInput: "コピーされませんでした。秘密情報は、このウィンドウでご自身がクリックするか、Enter キーまたはスペースキーを押した直後にのみコピーされます。もう一度お試しください。",
    locked: "コピーされませんでした。ウォレットがロックされています。この秘密情報をコピーするには、ロックを解除してください。",
    failed: "コピーできませんでした。テキストを手動でコピーしてください。",
  },
  ko: {
    needsInput: "복사되지 않았습니다. 비밀 정보는 이 창에서 직접 클릭하거나 Enter 키 또는 스페이스바를 누른 직후에만 복사됩니다. 다시 시도하세요.",
    locked: "복사되지 않았습니다. 지갑이 잠겨 있습니다. 이 비밀 정보를 복사하려면 지갑 잠금을 해제하세요.",
    failed: "복사하지 못했습니다. 텍스트를 직접 복사하세요.",
  },
  id: {
    needsInput:
      "Tidak disalin. Data rahasia hanya disalin tepat setelah Anda sendiri mengeklik, atau menekan Enter atau Spasi, di jendela ini. Coba lagi.",
    locked: "Tidak disalin. Dompet terkunci. Buka kunci dompet untuk menyalin data rahasia ini.",
    failed: "Tidak dapat menyalin. Salin teksnya secara manual.",
  },
  vi: {
    needsInput:
      "Chưa sao chép. Thông tin bí mật chỉ được sao chép ngay sau khi chính bạn nhấp chuột, hoặc nhấn Enter hay phím cách, trong cửa sổ này. Hãy thử lại.",
    locked: "Chưa sao chép. Ví đang bị khóa. Hãy mở khóa ví để sao chép thông tin bí mật này.",
    failed: "Không thể sao chép. Hãy tự sao chép văn bản.",
  },
  tr: {
    needsInput:
      "Kopyalanmadı. Gizli bilgiler yalnızca bu pencerede kendi tıklamanızdan ya da Enter veya Boşluk tuşuna basmanızdan hemen sonra kopyalanır. Yeniden deneyin.",
    locked: "Kopyalanmadı. Cüzdan kilitli. Bu gizli bilgiyi kopyalamak için cüzdanın kilidini açın.",
    failed: "Kopyalanamadı. Metni elle kopyalayın.",
  },
  nl: {
    needsInput:
      "Niet gekopieerd. Geheime gegevens worden alleen gekopieerd direct nadat je zelf in dit venster klikt of op Enter of de spatiebalk drukt. Probeer het opnieuw.",
    locked: "Niet gekopieerd. De wallet is vergrendeld. Ontgrendel hem om deze geheime gegevens te kopiëren.",
    failed: "Kopiëren is mislukt. Kopieer de tekst met de hand.",
  },
  pl: {
    needsInput:
      "Nie skopiowano. Tajne dane są kopiowane tylko tuż po Twoim własnym kliknięciu albo naciśnięciu klawisza Enter lub spacji w tym oknie. Spróbuj ponownie.",
    locked: "Nie skopiowano. Portfel jest zablokowany. Odblokuj go, aby skopiować te tajne dane.",
    failed: "Nie udało się skopiować. Skopiuj tekst ręcznie.",
  },
  fa: {
    needsInput:
      "چیزی کپی نشد. داده‌های محرمانه فقط بلافاصله پس از کلیک خودتان یا فشردن کلید Enter یا کلید فاصله در همین پنجره کپی می‌شوند. دوباره امتحان کنید.",
    locked: "چیزی کپی نشد. کیف پول قفل است. برای کپی این داده‌های محرمانه، قفل آن را باز کنید.",
    failed: "کپی ممکن نشد. متن را دستی کپی کنید.",
  },
  "zh-CN": {
    needsInput: "未复制。机密信息只会在您本人在此窗口中点击，或按下 Enter 键或空格键之后立即复制。请重试。",
    locked: "未复制。钱包已锁定。请先解锁钱包，再复制此机密信息。",
    failed: "无法复制。请手动复制文本。",
  },
  ar: {
    needsInput:
      "لم يُنسخ شيء. لا تُنسخ البيانات السرية إلا مباشرةً بعد نقرتك بنفسك، أو ضغطك على مفتاح Enter أو مفتاح المسافة، في هذه النافذة. حاول مرة أخرى.",
    locked: "لم يُنسخ شيء. المحفظة مقفلة. افتح قفلها لنسخ هذه البيانات السرية.",
    failed: "تعذّر النسخ. انسخ النص يدويًا.",
  },
};

export function secretCopyTexts(locale: Locale): SecretCopyTexts {
  return screenEntry(SECRET_COPY_TEXTS, locale);
}
