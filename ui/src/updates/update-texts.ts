// The Updates screen's own texts, kept apart from the shared dictionaries.
import type { Locale, ScreenDictionary } from "../i18n";
import { screenEntry } from "../i18n";

export interface UpdateTexts {
  readonly title: string;
  readonly description: string;
  readonly installed: string;
  readonly available: string;
  readonly check: string;
  readonly checking: string;
  readonly failed: string;
  readonly notes: string;
  readonly noNotes: string;
  readonly pending: string;
  readonly updateNow: string;
  readonly notification: string;
}

/** The four outcome texts, shared by a language's locales. */
export interface UpdateStatusTexts {
  readonly noUpdates: string;
  readonly latest: string;
  readonly upToDate: string;
  readonly unableToCheck: string;
}

const en: UpdateTexts = {
  title: "Updates",
  description: "Manage Ombrevale software updates.",
  installed: "Installed version",
  available: "Available version",
  check: "Check for Updates",
  checking: "Checking for updates…",
  failed: "The update service is temporarily unavailable.",
  notes: "What's included",
  noNotes: "Release notes are not available.",
  pending: "Installation is not enabled in this build.",
  updateNow: "Update Now",
  notification: "New update available",
};

const fr: UpdateTexts = {
  title: "Mises à jour",
  description: "Gérez les mises à jour du logiciel Ombrevale.",
  installed: "Version installée",
  available: "Version disponible",
  check: "Rechercher des mises à jour",
  checking: "Recherche de mises à jour…",
  failed: "Le service de mise à jour est temporairement indisponible.",
  notes: "Nouveautés",
  noNotes: "Les notes de version ne sont pas disponibles.",
  pending: "L’installation n’est pas activée dans cette version.",
  updateNow: "Mettre à jour",
  notification: "Nouvelle mise à jour disponible",
};

export const UPDATE_TEXTS: ScreenDictionary<UpdateTexts> = {
  "en-US": en,
  "en-CA": en,
  fr,
  "fr-CA": fr,
  de: {
    title: "Updates",
    description: "Verwalten Sie die Software-Updates von Ombrevale.",
    installed: "Installierte Version",
    available: "Verfügbare Version",
    check: "Nach Updates suchen",
    checking: "Suche nach Updates…",
    failed: "Der Update-Dienst ist vorübergehend nicht verfügbar.",
    notes: "Neuerungen",
    noNotes: "Versionshinweise sind nicht verfügbar.",
    pending: "Die Installation ist in diesem Build nicht aktiviert.",
    updateNow: "Jetzt aktualisieren",
    notification: "Neues Update verfügbar",
  },
  it: {
    title: "Aggiornamenti",
    description: "Gestisci gli aggiornamenti del software Ombrevale.",
    installed: "Versione installata",
    available: "Versione disponibile",
    check: "Verifica aggiornamenti",
    checking: "Ricerca di aggiornamenti…",
    failed: "Il servizio di aggiornamento non è temporaneamente disponibile.",
    notes: "Novità",
    noNotes: "Le note di rilascio non sono disponibili.",
    pending: "L’installazione non è abilitata in questa build.",
    updateNow: "Aggiorna ora",
    notification: "Nuovo aggiornamento disponibile",
  },
  es: {
    title: "Actualizaciones",
    description: "Gestiona las actualizaciones del software de Ombrevale.",
    installed: "Versión instalada",
    available: "Versión disponible",
    check: "Buscar actualizaciones",
    checking: "Buscando actualizaciones…",
    failed: "El servicio de actualizaciones no está disponible temporalmente.",
    notes: "Novedades",
    noNotes: "Las notas de la versión no están disponibles.",
    pending: "La instalación no está habilitada en esta compilación.",
    updateNow: "Actualizar ahora",
    notification: "Nueva actualización disponible",
  },
  "pt-BR": {
    title: "Atualizações",
    description: "Gerencie as atualizações do software Ombrevale.",
    installed: "Versão instalada",
    available: "Versão disponível",
    check: "Verificar atualizações",
    checking: "Verificando atualizações…",
    failed: "O serviço de atualização está temporariamente indisponível.",
    notes: "O que há de novo",
    noNotes: "As notas da versão não estão disponíveis.",
    pending: "A instalação não está habilitada nesta compilação.",
    updateNow: "Atualizar agora",
    notification: "Nova atualização disponível",
  },
  ru: {
    title: "Обновления",
    description: "Управляйте обновлениями программы Ombrevale.",
    installed: "Установленная версия",
    available: "Доступная версия",
    check: "Проверить обновления",
    checking: "Проверка обновлений…",
    failed: "Служба обновлений временно недоступна.",
    notes: "Что нового",
    noNotes: "Примечания к выпуску недоступны.",
    pending: "Установка в этой сборке не включена.",
    updateNow: "Обновить сейчас",
    notification: "Доступно новое обновление",
  },
  hi: {
    title: "अपडेट",
    description: "Ombrevale सॉफ़्टवेयर के अपडेट प्रबंधित करें।",
    installed: "इंस्टॉल किया गया संस्करण",
    available: "उपलब्ध संस्करण",
    check: "अपडेट जाँचें",
    checking: "अपडेट जाँचे जा रहे हैं…",
    failed: "अपडेट सेवा अस्थायी रूप से उपलब्ध नहीं है।",
    notes: "इसमें क्या शामिल है",
    noNotes: "रिलीज़ नोट्स उपलब्ध नहीं हैं।",
    pending: "इस बिल्ड में इंस्टॉलेशन सक्षम नहीं है।",
    updateNow: "अभी अपडेट करें",
    notification: "नया अपडेट उपलब्ध है",
  },
  ja: {
    title: "アップデート",
    description: "Ombrevale ソフトウェアのアップデートを管理します。",
    installed: "インストール済みのバージョン",
    available: "利用可能なバージョン",
    check: "アップデートを確認",
    checking: "アップデートを確認しています…",
    failed: "アップデートサービスは一時的に利用できません。",
    notes: "更新内容",
    noNotes: "リリースノートはありません。",
    pending: "このビルドではインストールが有効になっていません。",
    updateNow: "今すぐアップデート",
    notification: "新しいアップデートがあります",
  },
  ko: {
    title: "업데이트",
    description: "Ombrevale 소프트웨어 업데이트를 관리합니다.",
    installed: "설치된 버전",
    available: "사용 가능한 버전",
    check: "업데이트 확인",
    checking: "업데이트 확인 중…",
    failed: "업데이트 서비스를 일시적으로 사용할 수 없습니다.",
    notes: "포함된 내용",
    noNotes: "릴리스 노트를 사용할 수 없습니다.",
    pending: "이 빌드에서는 설치가 활성화되어 있지 않습니다.",
    updateNow: "지금 업데이트",
    notification: "새 업데이트 사용 가능",
  },
  id: {
    title: "Pembaruan",
    description: "Kelola pembaruan perangkat lunak Ombrevale.",
    installed: "Versi terpasang",
    available: "Versi tersedia",
    check: "Periksa Pembaruan",
    checking: "Memeriksa pembaruan…",
    failed: "Layanan pembaruan untuk sementara tidak tersedia.",
    notes: "Yang disertakan",
    noNotes: "Catatan rilis tidak tersedia.",
    pending: "Pemasangan tidak diaktifkan pada build ini.",
    updateNow: "Perbarui Sekarang",
    notification: "Pembaruan baru tersedia",
  },
  vi: {
    title: "Cập nhật",
    description: "Quản lý các bản cập nhật phần mềm Ombrevale.",
    installed: "Phiên bản đã cài đặt",
    available: "Phiên bản hiện có",
    check: "Kiểm tra cập nhật",
    checking: "Đang kiểm tra cập nhật…",
    failed: "Dịch vụ cập nhật tạm thời không khả dụng.",
    notes: "Nội dung bản cập nhật",
    noNotes: "Không có ghi chú phát hành.",
    pending: "Tính năng cài đặt chưa được bật trong bản dựng này.",
    updateNow: "Cập nhật ngay",
    notification: "Có bản cập nhật mới",
  },
  tr: {
    title: "Güncellemeler",
    description: "Ombrevale yazılım güncellemelerini yönetin.",
    installed: "Yüklü sürüm",
    available: "Mevcut sürüm",
    check: "Güncellemeleri Denetle",
    checking: "Güncellemeler denetleniyor…",
    failed: "Güncelleme hizmeti geçici olarak kullanılamıyor.",
    notes: "Yenilikler",
    noNotes: "Sürüm notları mevcut değil.",
    pending: "Bu derlemede yükleme etkin değil.",
    updateNow: "Şimdi Güncelle",
    notification: "Yeni güncelleme mevcut",
  },
  nl: {
    title: "Updates",
    description: "Beheer software-updates van Ombrevale.",
    installed: "Geïnstalleerde versie",
    available: "Beschikbare versie",
    check: "Controleren op updates",
    checking: "Zoeken naar updates…",
    failed: "De updateservice is tijdelijk niet beschikbaar.",
    notes: "Wat is er nieuw",
    noNotes: "Release-opmerkingen zijn niet beschikbaar.",
    pending: "Installeren is in deze build niet ingeschakeld.",
    updateNow: "Nu bijwerken",
    notification: "Nieuwe update beschikbaar",
  },
  pl: {
    title: "Aktualizacje",
    description: "Zarządzaj aktualizacjami oprogramowania Ombrevale.",
    installed: "Zainstalowana wersja",
    available: "Dostępna wersja",
    check: "Sprawdź aktualizacje",
    checking: "Sprawdzanie aktualizacji…",
    failed: "Usługa aktualizacji jest tymczasowo niedostępna.",
    notes: "Co nowego",
    noNotes: "Informacje o wydaniu są niedostępne.",
    pending: "Instalacja nie jest włączona w tej kompilacji.",
    updateNow: "Aktualizuj teraz",
    notification: "Dostępna jest nowa aktualizacja",
  },
  fa: {
    title: "به‌روزرسانی‌ها",
    description: "به‌روزرسانی‌های نرم‌افزار Ombrevale را مدیریت کنید.",
    installed: "نسخهٔ نصب‌شده",
    available: "نسخهٔ موجود",
    check: "بررسی به‌روزرسانی‌ها",
    checking: "در حال بررسی به‌روزرسانی‌ها…",
    failed: "سرویس به‌روزرسانی موقتاً در دسترس نیست.",
    notes: "تازه‌های این نسخه",
    noNotes: "یادداشت‌های انتشار در دسترس نیست.",
    pending: "نصب در این نسخهٔ ساخت فعال نیست.",
    updateNow: "اکنون به‌روزرسانی کنید",
    notification: "به‌روزرسانی جدید موجود است",
  },
  "zh-CN": {
    title: "更新",
    description: "管理 Ombrevale 软件更新。",
    installed: "已安装版本",
    available: "可用版本",
    check: "检查更新",
    checking: "正在检查更新…",
    failed: "更新服务暂时不可用。",
    notes: "更新内容",
    noNotes: "暂无发行说明。",
    pending: "此版本未启用安装功能。",
    updateNow: "立即更新",
    notification: "有新的更新可用",
  },
  ar: {
    title: "التحديثات",
    description: "إدارة تحديثات برنامج Ombrevale.",
    installed: "الإصدار المثبّت",
    available: "الإصدار المتاح",
    check: "التحقق من وجود تحديثات",
    checking: "جارٍ التحقق من وجود تحديثات…",
    failed: "خدمة التحديث غير متاحة مؤقتًا.",
    notes: "ما الجديد",
    noNotes: "ملاحظات الإصدار غير متاحة.",
    pending: "التثبيت غير مفعّل في هذا الإصدار.",
    updateNow: "التحديث الآن",
    notification: "يتوفر تحديث جديد",
  },
};

// en-CA and fr-CA have no entry of their own: they read their language's.
export const UPDATE_STATUS_TEXTS: ScreenDictionary<UpdateStatusTexts> = {
  "en-US": {
    noUpdates: "No updates available",
    latest: "You are running the latest available version of Ombrevale Wallet.",
    upToDate: "Up to date",
    unableToCheck: "Unable to check for updates",
  },
  fr: {
    noUpdates: "Aucune mise à jour disponible",
    latest: "Vous utilisez la dernière version disponible d’Ombrevale Wallet.",
    upToDate: "À jour",
    unableToCheck: "Impossible de rechercher des mises à jour",
  },
  de: {
    noUpdates: "Keine Updates verfügbar",
    latest: "Sie verwenden die neueste verfügbare Version von Ombrevale Wallet.",
    upToDate: "Aktuell",
    unableToCheck: "Suche nach Updates nicht möglich",
  },
  it: {
    noUpdates: "Nessun aggiornamento disponibile",
    latest: "Stai utilizzando l’ultima versione disponibile di Ombrevale Wallet.",
    upToDate: "Aggiornato",
    unableToCheck: "Impossibile verificare gli aggiornamenti",
  },
  es: {
    noUpdates: "No hay actualizaciones disponibles",
    latest: "Estás usando la última versión disponible de Ombrevale Wallet.",
    upToDate: "Actualizado",
    unableToCheck: "No se pueden buscar actualizaciones",
  },
  "pt-BR": {
    noUpdates: "Nenhuma atualização disponível",
    latest: "Você está usando a versão mais recente disponível do Ombrevale Wallet.",
    upToDate: "Atualizado",
    unableToCheck: "Não foi possível verificar atualizações",
  },
  ru: {
    noUpdates: "Нет доступных обновлений",
    latest: "Вы используете последнюю доступную версию Ombrevale Wallet.",
    upToDate: "Актуальная версия",
    unableToCheck: "Не удалось проверить обновления",
  },
  hi: {
    noUpdates: "कोई अपडेट उपलब्ध नहीं है",
    latest: "आप Ombrevale Wallet का नवीनतम उपलब्ध संस्करण चला रहे हैं।",
    upToDate: "अद्यतित",
    unableToCheck: "अपडेट की जाँच नहीं हो सकी",
  },
  ja: {
    noUpdates: "利用可能なアップデートはありません",
    latest: "Ombrevale Wallet の最新バージョンを使用しています。",
    upToDate: "最新の状態",
    unableToCheck: "アップデートを確認できません",
  },
  ko: {
    noUpdates: "사용 가능한 업데이트 없음",
    latest: "사용 가능한 최신 버전의 Ombrevale Wallet을 사용하고 있습니다.",
    upToDate: "최신 상태",
    unableToCheck: "업데이트를 확인할 수 없음",
  },
  id: {
    noUpdates: "Tidak ada pembaruan",
    latest: "Anda menggunakan versi Ombrevale Wallet terbaru yang tersedia.",
    upToDate: "Terbaru",
    unableToCheck: "Tidak dapat memeriksa pembaruan",
  },
  vi: {
    noUpdates: "Không có bản cập nhật nào",
    latest: "Bạn đang dùng phiên bản Ombrevale Wallet mới nhất hiện có.",
    upToDate: "Đã cập nhật",
    unableToCheck: "Không thể kiểm tra cập nhật",
  },
  tr: {
    noUpdates: "Güncelleme yok",
    latest: "Ombrevale Wallet uygulamasının mevcut en son sürümünü kullanıyorsunuz.",
    upToDate: "Güncel",
    unableToCheck: "Güncellemeler denetlenemiyor",
  },
  nl: {
    noUpdates: "Geen updates beschikbaar",
    latest: "Je gebruikt de nieuwste beschikbare versie van Ombrevale Wallet.",
    upToDate: "Up-to-date",
    unableToCheck: "Kan niet controleren op updates",
  },
  pl: {
    noUpdates: "Brak dostępnych aktualizacji",
    latest: "Używasz najnowszej dostępnej wersji Ombrevale Wallet.",
    upToDate: "Aktualna wersja",
    unableToCheck: "Nie można sprawdzić aktualizacji",
  },
  fa: {
    noUpdates: "به‌روزرسانی‌ای موجود نیست",
    latest: "شما از آخرین نسخهٔ موجود Ombrevale Wallet استفاده می‌کنید.",
    upToDate: "به‌روز",
    unableToCheck: "بررسی به‌روزرسانی‌ها ممکن نیست",
  },
  "zh-CN": {
    noUpdates: "没有可用更新",
    latest: "您正在使用 Ombrevale Wallet 的最新可用版本。",
    upToDate: "已是最新",
    unableToCheck: "无法检查更新",
  },
  ar: {
    noUpdates: "لا توجد تحديثات متاحة",
    latest: "أنت تستخدم أحدث إصدار متاح من Ombrevale Wallet.",
    upToDate: "محدَّث",
    unableToCheck: "تعذّر التحقق من وجود تحديثات",
  },
};

export function updateTexts(locale: Locale): UpdateTexts {
  return screenEntry(UPDATE_TEXTS, locale);
}

export function updateStatusTexts(locale: Locale): UpdateStatusTexts {
  return screenEntry(UPDATE_STATUS_TEXTS, locale, { byLanguage: true });
}
