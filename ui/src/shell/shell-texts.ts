// The frame's own texts, kept apart from the shared dictionaries.
import type { Locale } from "../i18n";

export interface ShellTexts {
  /** The first stop of every page: jumps past the sidebar to the page's content. */
  readonly skipToContent: string;
  /** The not-found page's way back to a page that exists. */
  readonly backToOverview: string;
  /** The sidebar's footer: the security core (followed by its version) and the connection. */
  readonly systemCore: string;
  readonly encryptedConnection: string;
}

export const SHELL_TEXTS: Readonly<Record<Locale, ShellTexts>> = {
  "en-US": {
    skipToContent: "Skip to content",
    backToOverview: "Back to Overview",
    systemCore: "System Core",
    encryptedConnection: "Encrypted Connection",
  },
  "en-CA": {
    skipToContent: "Skip to content",
    backToOverview: "Back to Overview",
    systemCore: "System Core",
    encryptedConnection: "Encrypted Connection",
  },
  fr: {
    skipToContent: "Aller au contenu",
    backToOverview: "Retour à la vue d’ensemble",
    systemCore: "Noyau système",
    encryptedConnection: "Connexion chiffrée",
  },
  "fr-CA": {
    skipToContent: "Passer au contenu",
    backToOverview: "Retour à la vue d’ensemble",
    systemCore: "Noyau système",
    encryptedConnection: "Connexion chiffrée",
  },
  de: {
    skipToContent: "Zum Inhalt springen",
    backToOverview: "Zurück zur Übersicht",
    systemCore: "Systemkern",
    encryptedConnection: "Verschlüsselte Verbindung",
  },
  it: {
    skipToContent: "Vai al contenuto",
    backToOverview: "Torna alla panoramica",
    systemCore: "Nucleo di sistema",
    encryptedConnection: "Connessione crittografata",
  },
  es: {
    skipToContent: "Saltar al contenido",
    backToOverview: "Volver al resumen",
    systemCore: "Núcleo del sistema",
    encryptedConnection: "Conexión cifrada",
  },
  "pt-BR": {
    skipToContent: "Pular para o conteúdo",
    backToOverview: "Voltar à visão geral",
    systemCore: "Núcleo do sistema",
    encryptedConnection: "Conexão criptografada",
  },
  ru: {
    skipToContent: "Перейти к содержимому",
    backToOverview: "Вернуться к обзору",
    systemCore: "Ядро системы",
    encryptedConnection: "Зашифрованное соединение",
  },
  hi: {
    skipToContent: "सामग्री पर जाएँ",
    backToOverview: "अवलोकन पर लौटें",
    systemCore: "सिस्टम कोर",
    encryptedConnection: "एन्क्रिप्टेड कनेक्शन",
  },
  ja: {
    skipToContent: "本文へスキップ",
    backToOverview: "概要に戻る",
    systemCore: "システムコア",
    encryptedConnection: "暗号化された接続",
  },
  ko: {
    skipToContent: "본문으로 건너뛰기",
    backToOverview: "개요로 돌아가기",
    systemCore: "시스템 코어",
    encryptedConnection: "암호화된 연결",
  },
  id: {
    skipToContent: "Langsung ke konten",
    backToOverview: "Kembali ke Ringkasan",
    systemCore: "Inti Sistem",
    encryptedConnection: "Koneksi Terenkripsi",
  },
  vi: {
    skipToContent: "Chuyển đến nội dung",
    backToOverview: "Quay lại Tổng quan",
    systemCore: "Lõi hệ thống",
    encryptedConnection: "Kết nối được mã hóa",
  },
  tr: {
    skipToContent: "İçeriğe geç",
    backToOverview: "Genel Bakış'a dön",
    systemCore: "Sistem Çekirdeği",
    encryptedConnection: "Şifreli Bağlantı",
  },
  nl: {
    skipToContent: "Naar de inhoud",
    backToOverview: "Terug naar Overzicht",
    systemCore: "Systeemkern",
    encryptedConnection: "Versleutelde verbinding",
  },
  pl: {
    skipToContent: "Przejdź do treści",
    backToOverview: "Wróć do przeglądu",
    systemCore: "Rdzeń systemu",
    encryptedConnection: "Połączenie szyfrowane",
  },
  fa: {
    skipToContent: "رفتن به محتوا",
    backToOverview: "بازگشت به نمای کلی",
    systemCore: "هستهٔ سیستم",
    encryptedConnection: "اتصال رمزگذاری‌شده",
  },
  "zh-CN": {
    skipToContent: "跳到主要内容",
    backToOverview: "返回概览",
    systemCore: "系统核心",
    encryptedConnection: "加密连接",
  },
  ar: {
    skipToContent: "انتقل إلى المحتوى",
    backToOverview: "العودة إلى النظرة العامة",
    systemCore: "نواة النظام",
    encryptedConnection: "اتصال مشفّر",
  },
};

export function shellTexts(locale: Locale): ShellTexts {
  return SHELL_TEXTS[locale];
}
