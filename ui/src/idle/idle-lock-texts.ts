// The idle-lock dialog's texts. Canadian French reads the French entry and
// Canadian English the US one; a locale without an entry reads English.
import type { Locale, ScreenDictionary } from "../i18n";
import { screenEntry } from "../i18n";

export interface IdleLockTexts {
  readonly title: string;
  readonly body: string;
  readonly button: string;
}

export const IDLE_LOCK_TEXTS: ScreenDictionary<IdleLockTexts> = {
  "en-US": {
    title: "Wallet Locked",
    body: "Your wallet has been automatically locked due to inactivity.",
    button: "OK",
  },
  fr: {
    title: "Portefeuille verrouillé",
    body: "Votre portefeuille a été verrouillé automatiquement pour cause d’inactivité.",
    button: "OK",
  },
  de: {
    title: "Wallet gesperrt",
    body: "Ihr Wallet wurde wegen Inaktivität automatisch gesperrt.",
    button: "OK",
  },
  it: {
    title: "Wallet bloccato",
    body: "Il tuo wallet è stato bloccato automaticamente per inattività.",
    button: "OK",
  },
  es: {
    title: "Monedero bloqueado",
    body: "Tu monedero se ha bloqueado automáticamente por inactividad.",
    button: "Aceptar",
  },
  "pt-BR": {
    title: "Carteira bloqueada",
    body: "Sua carteira foi bloqueada automaticamente por inatividade.",
    button: "OK",
  },
  ru: {
    title: "Кошелёк заблокирован",
    body: "Ваш кошелёк был автоматически заблокирован из-за отсутствия активности.",
    button: "ОК",
  },
  hi: {
    title: "वॉलेट लॉक हो गया",
    body: "निष्क्रियता के कारण आपका वॉलेट अपने आप लॉक कर दिया गया है।",
    button: "ठीक है",
  },
  ja: {
    title: "ウォレットがロックされました",
    body: "一定時間操作がなかったため、ウォレットは自動的にロックされました。",
    button: "OK",
  },
  ko: {
    title: "지갑이 잠겼습니다",
    body: "일정 시간 동안 활동이 없어 지갑이 자동으로 잠겼습니다.",
    button: "확인",
  },
  id: {
    title: "Dompet Terkunci",
    body: "Dompet Anda dikunci secara otomatis karena tidak ada aktivitas.",
    button: "OK",
  },
  vi: {
    title: "Ví đã bị khóa",
    body: "Ví của bạn đã được tự động khóa do không có hoạt động.",
    button: "OK",
  },
  tr: {
    title: "Cüzdan Kilitlendi",
    body: "Cüzdanınız hareketsizlik nedeniyle otomatik olarak kilitlendi.",
    button: "Tamam",
  },
  nl: {
    title: "Wallet vergrendeld",
    body: "Je wallet is automatisch vergrendeld wegens inactiviteit.",
    button: "OK",
  },
  pl: {
    title: "Portfel zablokowany",
    body: "Twój portfel został automatycznie zablokowany z powodu braku aktywności.",
    button: "OK",
  },
  fa: {
    title: "کیف پول قفل شد",
    body: "کیف پول شما به دلیل عدم فعالیت به‌طور خودکار قفل شد.",
    button: "تأیید",
  },
  "zh-CN": {
    title: "钱包已锁定",
    body: "由于长时间无操作，您的钱包已自动锁定。",
    button: "确定",
  },
  ar: {
    title: "تم قفل المحفظة",
    body: "تم قفل محفظتك تلقائيًا بسبب عدم النشاط.",
    button: "حسنًا",
  },
};

/** The dialog's texts in `locale`, by the fallbacks above. */
export function idleLockTexts(locale: Locale): IdleLockTexts {
  return screenEntry(IDLE_LOCK_TEXTS, locale, { byLanguage: true });
}
