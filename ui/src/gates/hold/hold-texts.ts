// The security-hold screen's own texts in every interface locale.
import type { Locale } from "../../i18n/locales";

export interface HoldTexts {
  readonly title: string;
  readonly body: string;
  readonly note: string;
}

const english: HoldTexts = {
  title: "Wallet temporarily restricted",
  body: "A security hold has been applied to your wallet. Ombrevale payment services are restricted until an authorised release. For assistance, contact Ombrevale Support.",
  note: "Your private keys remain under your control.",
};

const french: HoldTexts = {
  title: "Portefeuille temporairement restreint",
  body: "Un blocage de sécurité a été appliqué à votre portefeuille. Les services de paiement Ombrevale sont restreints jusqu’à une levée autorisée. Pour obtenir de l’aide, contactez l’assistance Ombrevale.",
  note: "Vos clés privées restent sous votre contrôle.",
};

export const HOLD_TEXTS: Readonly<Record<Locale, HoldTexts>> = {
  "en-US": english,
  "en-CA": english,
  fr: french,
  "fr-CA": {
    ...french,
    body: "Un blocage de sécurité a été appliqué à votre portefeuille. Les services de paiement Ombrevale sont restreints jusqu’à une levée autorisée. Pour obtenir de l’aide, communiquez avec le soutien Ombrevale.",
  },
  de: {
    title: "Wallet vorübergehend eingeschränkt",
    body: "Für Ihr Wallet wurde eine Sicherheitssperre eingerichtet. Die Zahlungsdienste von Ombrevale sind bis zu einer autorisierten Freigabe eingeschränkt. Wenn Sie Hilfe benötigen, wenden Sie sich an den Ombrevale-Support.",
    note: "Ihre privaten Schlüssel bleiben unter Ihrer Kontrolle.",
  },
  it: {
    title: "Wallet temporaneamente limitato",
    body: "Sul tuo wallet è stato applicato un blocco di sicurezza. I servizi di pagamento Ombrevale sono limitati fino a uno sblocco autorizzato. Per ricevere aiuto, contatta il supporto Ombrevale.",
    note: "Le tue chiavi private restano sotto il tuo controllo.",
  },
  es: {
    title: "Monedero restringido temporalmente",
    body: "Se ha aplicado un bloqueo de seguridad a tu monedero. Los servicios de pago de Ombrevale están restringidos hasta que se autorice su liberación. Si necesitas ayuda, ponte en contacto con el soporte de Ombrevale.",
    note: "Tus claves privadas siguen bajo tu control.",
  },
  "pt-BR": {
    title: "Carteira temporariamente restrita",
    body: "Um bloqueio de segurança foi aplicado à sua carteira. Os serviços de pagamento da Ombrevale estão restritos até uma liberação autorizada. Para obter ajuda, entre em contato com o Suporte Ombrevale.",
    note: "Suas chaves privadas continuam sob seu controle.",
  },
  ru: {
    title: "Кошелёк временно ограничен",
    body: "На ваш кошелёк наложена блокировка безопасности. Платёжные сервисы Ombrevale ограничены до её санкционированного снятия. За помощью обратитесь в службу поддержки Ombrevale.",
    note: "Ваши закрытые ключи остаются под вашим контролем.",
  },
  hi: {
    title: "वॉलेट अस्थायी रूप से प्रतिबंधित है",
    body: "आपके वॉलेट पर सुरक्षा रोक लगाई गई है। अधिकृत रूप से हटाए जाने तक Ombrevale की भुगतान सेवाएँ प्रतिबंधित रहेंगी। सहायता के लिए Ombrevale सहायता से संपर्क करें।",
    note: "आपकी निजी कुंजियाँ आपके ही नियंत्रण में रहती हैं।",
  },
  ja: {
    title: "ウォレットは一時的に制限されています",
    body: "お使いのウォレットにセキュリティ保留が適用されました。承認された解除が行われるまで、Ombrevale の決済サービスは制限されます。サポートが必要な場合は、Ombrevale サポートまでお問い合わせください。",
    note: "秘密鍵は引き続きお客様の管理下にあります。",
  },
  ko: {
    title: "지갑이 일시적으로 제한됨",
    body: "지갑에 보안 보류가 적용되었습니다. 승인된 해제가 이루어질 때까지 Ombrevale 결제 서비스가 제한됩니다. 도움이 필요하면 Ombrevale 지원팀에 문의하세요.",
    note: "개인 키는 계속 사용자가 직접 관리합니다.",
  },
  id: {
    title: "Dompet dibatasi sementara",
    body: "Penahanan keamanan telah diterapkan pada dompet Anda. Layanan pembayaran Ombrevale dibatasi hingga ada pelepasan yang diotorisasi. Untuk bantuan, hubungi Dukungan Ombrevale.",
    note: "Kunci pribadi Anda tetap berada dalam kendali Anda.",
  },
  vi: {
    title: "Ví tạm thời bị hạn chế",
    body: "Ví của bạn đã bị áp dụng lệnh tạm giữ bảo mật. Các dịch vụ thanh toán của Ombrevale bị hạn chế cho đến khi được gỡ bỏ theo ủy quyền. Để được hỗ trợ, hãy liên hệ Bộ phận hỗ trợ Ombrevale.",
    note: "Khóa riêng tư của bạn vẫn nằm trong tầm kiểm soát của bạn.",
  },
  tr: {
    title: "Cüzdan geçici olarak kısıtlandı",
    body: "Cüzdanınıza bir güvenlik blokesi uygulandı. Ombrevale ödeme hizmetleri, yetkili bir kaldırma işlemine kadar kısıtlıdır. Yardım için Ombrevale Destek ile iletişime geçin.",
    note: "Özel anahtarlarınız sizin kontrolünüzde kalır.",
  },
  nl: {
    title: "Wallet tijdelijk beperkt",
    body: "Er is een beveiligingsblokkade op je wallet geplaatst. De betaaldiensten van Ombrevale zijn beperkt tot een geautoriseerde vrijgave. Neem voor hulp contact op met Ombrevale Support.",
    note: "Je privésleutels blijven onder jouw beheer.",
  },
  pl: {
    title: "Portfel tymczasowo ograniczony",
    body: "Na Twój portfel nałożono blokadę bezpieczeństwa. Usługi płatnicze Ombrevale są ograniczone do czasu autoryzowanego zdjęcia blokady. Aby uzyskać pomoc, skontaktuj się z pomocą techniczną Ombrevale.",
    note: "Twoje klucze prywatne pozostają pod Twoją kontrolą.",
  },
  fa: {
    title: "کیف پول موقتاً محدود شده است",
    body: "یک توقیف امنیتی روی کیف پول شما اعمال شده است. خدمات پرداخت Ombrevale تا رفع مجاز این توقیف محدود است. برای دریافت کمک، با پشتیبانی Ombrevale تماس بگیرید.",
    note: "کلیدهای خصوصی شما همچنان در اختیار خودتان است.",
  },
  "zh-CN": {
    title: "钱包暂时受限",
    body: "您的钱包已被施加安全冻结。在获得授权解除之前，Ombrevale 支付服务将受到限制。如需帮助，请联系 Ombrevale 支持团队。",
    note: "您的私钥仍由您自己掌控。",
  },
  ar: {
    title: "المحفظة مقيّدة مؤقتًا",
    body: "تم تطبيق تعليق أمني على محفظتك. تظل خدمات الدفع في Ombrevale مقيّدة إلى أن يُرفع التعليق بشكل مُصرَّح به. للحصول على المساعدة، تواصل مع دعم Ombrevale.",
    note: "تظل مفاتيحك الخاصة تحت سيطرتك.",
  },
};
