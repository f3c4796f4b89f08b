// The interface-scale section's own texts, kept apart from the shared dictionaries.
import type { Locale, ScreenDictionary } from "../i18n";
import { screenEntry } from "../i18n";

export interface ScaleTexts {
  readonly label: string;
  readonly description: string;
  readonly saved: string;
  readonly reset: string;
  readonly notSaved: string;
  readonly unavailable: string;
}

const en: ScaleTexts = {
  label: "Interface Scale",
  description: "Adjust the size of the entire Ombrevale interface.",
  saved: "Applied immediately. Saved on this device.",
  reset: "Reset to default",
  notSaved: "The setting could not be saved on this device.",
  unavailable: "Interface scaling is unavailable on this device.",
};

const fr: ScaleTexts = {
  label: "Taille de l’interface",
  description: "Ajustez la taille de l’ensemble de l’interface Ombrevale.",
  saved: "Appliqué immédiatement. Enregistré sur cet appareil.",
  reset: "Rétablir la valeur par défaut",
  notSaved: "Le réglage n’a pas pu être enregistré sur cet appareil.",
  unavailable: "La mise à l’échelle de l’interface n’est pas disponible sur cet appareil.",
};

export const SCALE_TEXTS: ScreenDictionary<ScaleTexts> = {
  "en-US": en,
  "en-CA": en,
  fr,
  "fr-CA": fr,
  de: {
    label: "Oberflächengröße",
    description: "Passen Sie die Größe der gesamten Ombrevale-Oberfläche an.",
    saved: "Sofort angewendet. Auf diesem Gerät gespeichert.",
    reset: "Auf Standard zurücksetzen",
    notSaved: "Die Einstellung konnte auf diesem Gerät nicht gespeichert werden.",
    unavailable: "Die Skalierung der Oberfläche ist auf diesem Gerät nicht verfügbar.",
  },
  it: {
    label: "Dimensione dell’interfaccia",
    description: "Regola la dimensione dell’intera interfaccia di Ombrevale.",
    saved: "Applicata subito. Salvata su questo dispositivo.",
    reset: "Ripristina predefinito",
    notSaved: "Non è stato possibile salvare l’impostazione su questo dispositivo.",
    unavailable: "Il ridimensionamento dell’interfaccia non è disponibile su questo dispositivo.",
  },
  es: {
    label: "Escala de la interfaz",
    description: "Ajusta el tamaño de toda la interfaz de Ombrevale.",
    saved: "Se aplica de inmediato. Guardado en este dispositivo.",
    reset: "Restablecer valor predeterminado",
    notSaved: "No se pudo guardar el ajuste en este dispositivo.",
    unavailable: "El escalado de la interfaz no está disponible en este dispositivo.",
  },
  "pt-BR": {
    label: "Escala da interface",
    description: "Ajuste o tamanho de toda a interface do Ombrevale.",
    saved: "Aplicado imediatamente. Salvo neste dispositivo.",
    reset: "Restaurar padrão",
    notSaved: "Não foi possível salvar a configuração neste dispositivo.",
    unavailable: "O ajuste de escala da interface não está disponível neste dispositivo.",
  },
  ru: {
    label: "Масштаб интерфейса",
    description: "Измените размер всего интерфейса Ombrevale.",
    saved: "Применяется сразу. Сохранено на этом устройстве.",
    reset: "Сбросить до стандартного",
    notSaved: "Не удалось сохранить настройку на этом устройстве.",
    unavailable: "Масштабирование интерфейса недоступно на этом устройстве.",
  },
  hi: {
    label: "इंटरफ़ेस आकार",
    description: "पूरे Ombrevale इंटरफ़ेस का आकार समायोजित करें।",
    saved: "तुरंत लागू। इस डिवाइस पर सहेजा गया।",
    reset: "डिफ़ॉल्ट पर रीसेट करें",
    notSaved: "यह सेटिंग इस डिवाइस पर सहेजी नहीं जा सकी।",
    unavailable: "इस डिवाइस पर इंटरफ़ेस का आकार बदलना उपलब्ध नहीं है।",
  },
  ja: {
    label: "表示サイズ",
    description: "Ombrevale のインターフェース全体のサイズを調整します。",
    saved: "すぐに適用され、このデバイスに保存されます。",
    reset: "デフォルトに戻す",
    notSaved: "このデバイスに設定を保存できませんでした。",
    unavailable: "このデバイスではインターフェースの拡大・縮小を利用できません。",
  },
  ko: {
    label: "인터페이스 크기",
    description: "Ombrevale 인터페이스 전체의 크기를 조정합니다.",
    saved: "즉시 적용되며 이 기기에 저장됩니다.",
    reset: "기본값으로 재설정",
    notSaved: "이 기기에 설정을 저장할 수 없습니다.",
    unavailable: "이 기기에서는 인터페이스 크기 조정을 사용할 수 없습니다.",
  },
  id: {
    label: "Skala Antarmuka",
    description: "Sesuaikan ukuran seluruh antarmuka Ombrevale.",
    saved: "Langsung diterapkan. Disimpan di perangkat ini.",
    reset: "Kembalikan ke bawaan",
    notSaved: "Pengaturan tidak dapat disimpan di perangkat ini.",
    unavailable: "Penskalaan antarmuka tidak tersedia di perangkat ini.",
  },
  vi: {
    label: "Tỷ lệ giao diện",
    description: "Điều chỉnh kích thước của toàn bộ giao diện Ombrevale.",
    saved: "Áp dụng ngay. Đã lưu trên thiết bị này.",
    reset: "Đặt lại mặc định",
    notSaved: "Không thể lưu cài đặt trên thiết bị này.",
    unavailable: "Không thể thay đổi tỷ lệ giao diện trên thiết bị này.",
  },
  tr: {
    label: "Arayüz Ölçeği",
    description: "Tüm Ombrevale arayüzünün boyutunu ayarlayın.",
    saved: "Hemen uygulandı. Bu cihaza kaydedildi.",
    reset: "Varsayılana sıfırla",
    notSaved: "Ayar bu cihaza kaydedilemedi.",
    unavailable: "Arayüz ölçekleme bu cihazda kullanılamıyor.",
  },
  nl: {
    label: "Interfacegrootte",
    description: "Pas de grootte van de hele Ombrevale-interface aan.",
    saved: "Direct toegepast. Opgeslagen op dit apparaat.",
    reset: "Standaard herstellen",
    notSaved: "De instelling kon niet op dit apparaat worden opgeslagen.",
    unavailable: "Schalen van de interface is op dit apparaat niet beschikbaar.",
  },
  pl: {
    label: "Skala interfejsu",
    description: "Dostosuj rozmiar całego interfejsu Ombrevale.",
    saved: "Zastosowano od razu. Zapisano na tym urządzeniu.",
    reset: "Przywróć domyślne",
    notSaved: "Nie udało się zapisać ustawienia na tym urządzeniu.",
    unavailable: "Skalowanie interfejsu jest niedostępne na tym urządzeniu.",
  },
  fa: {
    label: "مقیاس رابط کاربری",
    description: "اندازهٔ کل رابط کاربری Ombrevale را تنظیم کنید.",
    saved: "بی‌درنگ اعمال شد. در این دستگاه ذخیره شد.",
    reset: "بازنشانی به پیش‌فرض",
    notSaved: "این تنظیم در این دستگاه ذخیره نشد.",
    unavailable: "تغییر مقیاس رابط کاربری در این دستگاه در دسترس نیست.",
  },
  "zh-CN": {
    label: "界面缩放",
    description: "调整整个 Ombrevale 界面的大小。",
    saved: "已立即应用，并保存在此设备上。",
    reset: "恢复默认",
    notSaved: "无法在此设备上保存该设置。",
    unavailable: "此设备不支持界面缩放。",
  },
  ar: {
    label: "حجم الواجهة",
    description: "اضبط حجم واجهة Ombrevale بالكامل.",
    saved: "طُبّق فورًا. حُفظ على هذا الجهاز.",
    reset: "إعادة التعيين إلى الافتراضي",
    notSaved: "تعذّر حفظ الإعداد على هذا الجهاز.",
    unavailable: "تغيير حجم الواجهة غير متاح على هذا الجهاز.",
  },
};

export function scaleTexts(locale: Locale): ScaleTexts {
  return screenEntry(SCALE_TEXTS, locale);
}
