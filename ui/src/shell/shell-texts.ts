// The frame's own texts, kept apart from the shared dictionaries.
import type { Locale } from "../i18n";
import { withoutBidiControls } from "../i18n/bidi";

export interface ShellTexts {
  /** The first stop of every page: jumps past the sidebar to the page's content. */
  readonly skipToContent: string;
  /** The not-found page's way back to a page that exists. */
  readonly backToOverview: string;
  /** The sidebar's footer: the security core (followed by its version) and the connection. */
  readonly systemCore: string;
  readonly encryptedConnection: string;
  /** The toasts' region, named with the key that reaches it ("{hotkey}" stands for it). */
  readonly notificationsRegion: string;
  /** Said before each toast as it is announced. */
  readonly notification: string;
  /** The service's announcement strip above the page. */
  readonly announcement: string;
}

export const SHELL_TEXTS: Readonly<Record<Locale, ShellTexts>> = {
  "en-US": {
    skipToContent: "Skip to content",
    backToOverview: "Back to Overview",
    systemCore: "System Core",
    encryptedConnection: "Encrypted Connection",
    notificationsRegion: "Notifications ({hotkey})",
    notification: "Notification",
    announcement: "Client announcement",
  },
  "en-CA": {
    skipToContent: "Skip to content",
    backToOverview: "Back to Overview",
    systemCore: "System Core",
    encryptedConnection: "Encrypted Connection",
    notificationsRegion: "Notifications ({hotkey})",
    notification: "Notification",
    announcement: "Client announcement",
  },
  fr: {
    skipToContent: "Aller au contenu",
    backToOverview: "Retour à la vue d’ensemble",
    systemCore: "Noyau système",
    encryptedConnection: "Connexion chiffrée",
    notificationsRegion: "Zone de notifications ({hotkey})",
    notification: "Notification",
    announcement: "Annonce du service",
  },
  "fr-CA": {
    skipToContent: "Passer au contenu",
    backToOverview: "Retour à la vue d’ensemble",
    systemCore: "Noyau système",
    encryptedConnection: "Connexion chiffrée",
    notificationsRegion: "Zone de notifications ({hotkey})",
    notification: "Notification",
    announcement: "Annonce du service",
  },
  de: {
    skipToContent: "Zum Inhalt springen",
    backToOverview: "Zurück zur Übersicht",
    systemCore: "Systemkern",
    encryptedConnection: "Verschlüsselte Verbindung",
    notificationsRegion: "Benachrichtigungen ({hotkey})",
    notification: "Benachrichtigung",
    announcement: "Mitteilung des Dienstes",
  },
  it: {
    skipToContent: "Vai al contenuto",
    backToOverview: "Torna alla panoramica",
    systemCore: "Nucleo di sistema",
    encryptedConnection: "Connessione crittografata",
    notificationsRegion: "Notifiche ({hotkey})",
    notification: "Notifica",
    announcement: "Avviso del servizio",
  },
  es: {
    skipToContent: "Saltar al contenido",
    backToOverview: "Volver al resumen",
    systemCore: "Núcleo del sistema",
    encryptedConnection: "Conexión cifrada",
    notificationsRegion: "Notificaciones ({hotkey})",
    notification: "Notificación",
    announcement: "Aviso del servicio",
  },
  "pt-BR": {
    skipToContent: "Pular para o conteúdo",
    backToOverview: "Voltar à visão geral",
    systemCore: "Núcleo do sistema",
    encryptedConnection: "Conexão criptografada",
    notificationsRegion: "Notificações ({hotkey})",
    notification: "Notificação",
    announcement: "Aviso do serviço",
  },
  ru: {
    skipToContent: "Перейти к содержимому",
    backToOverview: "Вернуться к обзору",
    systemCore: "Ядро системы",
    encryptedConnection: "Зашифрованное соединение",
    notificationsRegion: "Уведомления ({hotkey})",
    notification: "Уведомление",
    announcement: "Объявление сервиса",
  },
  hi: {
    skipToContent: "सामग्री पर जाएँ",
    backToOverview: "अवलोकन पर लौटें",
    systemCore: "सिस्टम कोर",
    encryptedConnection: "एन्क्रिप्टेड कनेक्शन",
    notificationsRegion: "सूचनाएँ ({hotkey})",
    notification: "सूचना",
    announcement: "सेवा की घोषणा",
  },
  ja: {
    skipToContent: "本文へスキップ",
    backToOverview: "概要に戻る",
    systemCore: "システムコア",
    encryptedConnection: "暗号化された接続",
    notificationsRegion: "通知 ({hotkey})",
    notification: "通知",
    announcement: "サービスからのお知らせ",
  },
  ko: {
    skipToContent: "본문으로 건너뛰기",
    backToOverview: "개요로 돌아가기",
    systemCore: "시스템 코어",
    encryptedConnection: "암호화된 연결",
    notificationsRegion: "알림 ({hotkey})",
    notification: "알림",
    announcement: "서비스 공지",
  },
  id: {
    skipToContent: "Langsung ke konten",
    backToOverview: "Kembali ke Ringkasan",
    systemCore: "Inti Sistem",
    encryptedConnection: "Koneksi Terenkripsi",
    notificationsRegion: "Notifikasi ({hotkey})",
    notification: "Notifikasi",
    announcement: "Pengumuman layanan",
  },
  vi: {
    skipToContent: "Chuyển đến nội dung",
    backToOverview: "Quay lại Tổng quan",
    systemCore: "Lõi hệ thống",
    encryptedConnection: "Kết nối được mã hóa",
    notificationsRegion: "Thông báo ({hotkey})",
    notification: "Thông báo",
    announcement: "Thông báo từ dịch vụ",
  },
  tr: {
    skipToContent: "İçeriğe geç",
    backToOverview: "Genel Bakış'a dön",
    systemCore: "Sistem Çekirdeği",
    encryptedConnection: "Şifreli Bağlantı",
    notificationsRegion: "Bildirimler ({hotkey})",
    notification: "Bildirim",
    announcement: "Hizmet duyurusu",
  },
  nl: {
    skipToContent: "Naar de inhoud",
    backToOverview: "Terug naar Overzicht",
    systemCore: "Systeemkern",
    encryptedConnection: "Versleutelde verbinding",
    notificationsRegion: "Meldingen ({hotkey})",
    notification: "Melding",
    announcement: "Mededeling van de dienst",
  },
  pl: {
    skipToContent: "Przejdź do treści",
    backToOverview: "Wróć do przeglądu",
    systemCore: "Rdzeń systemu",
    encryptedConnection: "Połączenie szyfrowane",
    notificationsRegion: "Powiadomienia ({hotkey})",
    notification: "Powiadomienie",
    announcement: "Komunikat usługi",
  },
  fa: {
    skipToContent: "رفتن به محتوا",
    backToOverview: "بازگشت به نمای کلی",
    systemCore: "هستهٔ سیستم",
    encryptedConnection: "اتصال رمزگذاری‌شده",
    notificationsRegion: "اعلان‌ها ({hotkey})",
    notification: "اعلان",
    announcement: "اطلاعیهٔ سرویس",
  },
  "zh-CN": {
    skipToContent: "跳到主要内容",
    backToOverview: "返回概览",
    systemCore: "系统核心",
    encryptedConnection: "加密连接",
    notificationsRegion: "通知 ({hotkey})",
    notification: "通知",
    announcement: "服务公告",
  },
  ar: {
    skipToContent: "انتقل إلى المحتوى",
    backToOverview: "العودة إلى النظرة العامة",
    systemCore: "نواة النظام",
    encryptedConnection: "اتصال مشفّر",
    notificationsRegion: "الإشعارات ({hotkey})",
    notification: "إشعار",
    announcement: "إعلان من الخدمة",
  },
};

export function shellTexts(locale: Locale): ShellTexts {
  return SHELL_TEXTS[locale];
}

/**
 * What a screen reader is given between a toast's title and its text, so
 * that it says them as two phrases rather than one run of words: the
 * locale's full stop (Hindi's danda U+0964, Japanese's and Chinese's
 * ideographic full stop U+3002), then a space where the language writes
 * one. Nothing of it is drawn.
 */
const TOAST_TITLE_END: Readonly<Record<Locale, string>> = {
  "en-US": ". ",
  "en-CA": ". ",
  fr: ". ",
  "fr-CA": ". ",
  de: ". ",
  it: ". ",
  es: ". ",
  "pt-BR": ". ",
  ru: ". ",
  hi: "\u0964 ",
  ja: "\u3002",
  ko: ". ",
  id: ". ",
  vi: ". ",
  tr: ". ",
  nl: ". ",
  pl: ". ",
  fa: ". ",
  "zh-CN": "\u3002",
  ar: ". ",
};

/**
 * Punctuation that already ends a title (a service's own may bring it): the
 * ASCII marks, the ellipsis, the danda, the ideographic full stop, the
 * full-width exclamation mark, question mark, colon and semicolon, and the
 * Arabic question mark.
 */
const ENDS_A_PHRASE = /[.!?:;\u2026\u0964\u3002\uff01\uff1f\uff1a\uff1b\u061f]$/u;

/** What follows `title` for a screen reader before the toast's text: a space alone after a title that ends in its own punctuation. */
export function toastTitleEnd(locale: Locale, title: string): string {
  return ENDS_A_PHRASE.test(withoutBidiControls(title).trimEnd()) ? " " : TOAST_TITLE_END[locale];
}
