// The password checklist's labels and the confirmation texts, per locale;
// a locale without an entry reads en-US.
import type { Locale, ScreenDictionary } from "../../i18n";
import { screenEntry } from "../../i18n";

export interface PasswordTexts {
  /** Label and placeholder of every confirmation field. */
  readonly confirm: string;
  readonly mismatch: string;
  /** The six checklist rows: the five rules, then the match. */
  readonly rows: readonly [string, string, string, string, string, string];
}

export const PASSWORD_TEXTS: ScreenDictionary<PasswordTexts> = {
  "en-US": {
    confirm: "Confirm Password",
    mismatch: "Passwords do not match",
    rows: [
      "12–128 characters",
      "At least one uppercase letter",
      "At least one number",
      "At least one special character",
      "No spaces, emojis or invisible characters",
      "Passwords match",
    ],
  },
  fr: {
    confirm: "Confirmer le mot de passe",
    mismatch: "Les mots de passe ne correspondent pas",
    rows: [
      "12 à 128 caractères",
      "Au moins une lettre majuscule",
      "Au moins un chiffre",
      "Au moins un caractère spécial",
      "Ni espaces, ni émojis, ni caractères invisibles",
      "Les mots de passe correspondent",
    ],
  },
  de: {
    confirm: "Passwort bestätigen",
    mismatch: "Die Passwörter stimmen nicht überein",
    rows: [
      "12–128 Zeichen",
      "Mindestens ein Großbuchstabe",
      "Mindestens eine Ziffer",
      "Mindestens ein Sonderzeichen",
      "Keine Leerzeichen, Emojis oder unsichtbaren Zeichen",
      "Passwörter stimmen überein",
    ],
  },
  it: {
    confirm: "Conferma password",
    mismatch: "Le password non coincidono",
    rows: [
      "Da 12 a 128 caratteri",
      "Almeno una lettera maiuscola",
      "Almeno un numero",
      "Almeno un carattere speciale",
      "Niente spazi, emoji o caratteri invisibili",
      "Le password coincidono",
    ],
  },
  es: {
    confirm: "Confirmar contraseña",
    mismatch: "Las contraseñas no coinciden",
    rows: [
      "Entre 12 y 128 caracteres",
      "Al menos una letra mayúscula",
      "Al menos un número",
      "Al menos un carácter especial",
      "Sin espacios, emojis ni caracteres invisibles",
      "Las contraseñas coinciden",
    ],
  },
  "pt-BR": {
    confirm: "Confirmar senha",
    mismatch: "As senhas não coincidem",
    rows: [
      "De 12 a 128 caracteres",
      "Pelo menos uma letra maiúscula",
      "Pelo menos um número",
      "Pelo menos um caractere especial",
      "Sem espaços, emojis ou caracteres invisíveis",
      "As senhas coincidem",
    ],
  },
  ru: {
    confirm: "Подтвердите пароль",
    mismatch: "Пароли не совпадают",
    rows: [
      "От 12 до 128 символов",
      "Хотя бы одна заглавная буква",
      "Хотя бы одна цифра",
      "Хотя бы один специальный символ",
      "Без пробелов, эмодзи и невидимых символов",
      "Пароли совпадают",
    ],
  },
  hi: {
    confirm: "पासवर्ड की पुष्टि करें",
    mismatch: "पासवर्ड मेल नहीं खाते",
    rows: [
      "12–128 वर्ण",
      "कम से कम एक बड़ा अक्षर",
      "कम से कम एक अंक",
      "कम से कम एक विशेष वर्ण",
      "कोई स्पेस, इमोजी या अदृश्य वर्ण नहीं",
      "पासवर्ड मेल खाते हैं",
    ],
  },
  ja: {
    confirm: "パスワードの確認",
    mismatch: "パスワードが一致しません",
    rows: [
      "12～128文字",
      "大文字を1文字以上",
      "数字を1文字以上",
      "記号を1文字以上",
      "空白・絵文字・不可視文字を含まない",
      "パスワードが一致",
    ],
  },
  ko: {
    confirm: "비밀번호 확인",
    mismatch: "비밀번호가 일치하지 않습니다",
    rows: [
      "12~128자",
      "대문자 1개 이상",
      "숫자 1개 이상",
      "특수 문자 1개 이상",
      "공백, 이모지, 보이지 않는 문자 없음",
      "비밀번호 일치",
    ],
  },
  id: {
    confirm: "Konfirmasi Kata Sandi",
    mismatch: "Kata sandi tidak cocok",
    rows: [
      "12–128 karakter",
      "Minimal satu huruf kapital",
      "Minimal satu angka",
      "Minimal satu karakter khusus",
      "Tanpa spasi, emoji, atau karakter tak terlihat",
      "Kata sandi cocok",
    ],
  },
  vi: {
    confirm: "Xác nhận mật khẩu",
    mismatch: "Mật khẩu không khớp",
    rows: [
      "12–128 ký tự",
      "Ít nhất một chữ in hoa",
      "Ít nhất một chữ số",
      "Ít nhất một ký tự đặc biệt",
      "Không có dấu cách, biểu tượng cảm xúc hay ký tự ẩn",
      "Mật khẩu khớp",
    ],
  },
  tr: {
    confirm: "Parolayı Onayla",
    mismatch: "Parolalar eşleşmiyor",
    rows: [
      "12–128 karakter",
      "En az bir büyük harf",
      "En az bir rakam",
      "En az bir özel karakter",
      "Boşluk, emoji veya görünmez karakter yok",
      "Parolalar eşleşiyor",
    ],
  },
  nl: {
    confirm: "Wachtwoord bevestigen",
    mismatch: "Wachtwoorden komen niet overeen",
    rows: [
      "12–128 tekens",
      "Minstens één hoofdletter",
      "Minstens één cijfer",
      "Minstens één speciaal teken",
      "Geen spaties, emoji's of onzichtbare tekens",
      "Wachtwoorden komen overeen",
    ],
  },
  pl: {
    confirm: "Potwierdź hasło",
    mismatch: "Hasła nie są zgodne",
    rows: [
      "Od 12 do 128 znaków",
      "Co najmniej jedna wielka litera",
      "Co najmniej jedna cyfra",
      "Co najmniej jeden znak specjalny",
      "Bez spacji, emoji i niewidocznych znaków",
      "Hasła są zgodne",
    ],
  },
  fa: {
    confirm: "تأیید گذرواژه",
    mismatch: "گذرواژه‌ها مطابقت ندارند",
    rows: [
      "12 تا 128 نویسه",
      "دست‌کم یک حرف بزرگ",
      "دست‌کم یک رقم",
      "دست‌کم یک نویسهٔ ویژه",
      "بدون فاصله، ایموجی یا نویسهٔ نامرئی",
      "گذرواژه‌ها مطابقت دارند",
    ],
  },
  "zh-CN": {
    confirm: "确认密码",
    mismatch: "两次输入的密码不一致",
    rows: [
      "12–128 个字符",
      "至少一个大写字母",
      "至少一个数字",
      "至少一个特殊字符",
      "不含空格、表情符号或不可见字符",
      "密码一致",
    ],
  },
  ar: {
    confirm: "تأكيد كلمة المرور",
    mismatch: "كلمتا المرور غير متطابقتين",
    rows: [
      "من 12 إلى 128 حرفًا",
      "حرف كبير واحد على الأقل",
      "رقم واحد على الأقل",
      "رمز خاص واحد على الأقل",
      "بلا مسافات أو رموز تعبيرية أو أحرف غير مرئية",
      "كلمتا المرور متطابقتان",
    ],
  },
};

export function passwordTexts(locale: Locale): PasswordTexts {
  return screenEntry(PASSWORD_TEXTS, locale, { byLanguage: true });
}
