// What the Send screen says of holds it called off: an approval or route whose
// cancel the service has not answered yet, and an original route called off.
import type { Locale, PlaceholderValues, ScreenDictionary } from "../../i18n";
import { fillPlaceholders, screenEntry } from "../../i18n";

export interface CancelTexts {
  /** Beside the funds: a cancel of an approval or route of this wallet is still unanswered. */
  readonly holdReleasing: string;
  /** An original route called off, with what its kept terms say went back ({amount}). */
  readonly routeCancelled: string;
  /** An original route called off whose return only the service can tell. */
  readonly routeCancelledUnknown: string;
}

export type CancelTextKey = keyof CancelTexts;

const en: CancelTexts = {
  holdReleasing:
    "A payment this wallet called off is still being released. Until the service confirms it, the funds it held are not counted as spendable.",
  routeCancelled: "The original payment was called off. {amount} went back to your Ombrevale Private balance.",
  routeCancelledUnknown:
    "The original payment was called off. Whatever it held was released; Activity shows what went back to your Ombrevale Private balance.",
};

const fr: CancelTexts = {
  holdReleasing:
    "Un paiement annulé par ce portefeuille est encore en cours de libération. Tant que le service ne l’a pas confirmé, les fonds qu’il bloquait ne sont pas comptés comme disponibles.",
  routeCancelled: "Le paiement d’origine a été annulé. {amount} est revenu sur votre solde Ombrevale Private.",
  routeCancelledUnknown:
    "Le paiement d’origine a été annulé. Tout ce qu’il bloquait a été libéré ; l’Activité indique ce qui est revenu sur votre solde Ombrevale Private.",
};

export const CANCEL_TEXTS: ScreenDictionary<CancelTexts> = {
  "en-US": en,
  "en-CA": en,
  fr,
  "fr-CA": fr,
  de: {
    holdReleasing:
      "Eine von diesem Wallet abgebrochene Zahlung wird noch freigegeben. Bis der Dienst dies bestätigt, zählen die von ihr gebundenen Mittel nicht als verfügbar.",
    routeCancelled: "Die ursprüngliche Zahlung wurde abgebrochen. {amount} ist auf Ihr Ombrevale Private-Guthaben zurückgegangen.",
    routeCancelledUnknown:
      "Die ursprüngliche Zahlung wurde abgebrochen. Alles, was sie gebunden hatte, wurde freigegeben; die Aktivität zeigt, was auf Ihr Ombrevale Private-Guthaben zurückgegangen ist.",
  },
  it: {
    holdReleasing:
      "Un pagamento annullato da questo wallet è ancora in fase di sblocco. Finché il servizio non lo conferma, i fondi che tratteneva non sono contati come disponibili.",
    routeCancelled: "Il pagamento originale è stato annullato. {amount} è tornato al tuo saldo Ombrevale Private.",
    routeCancelledUnknown:
      "Il pagamento originale è stato annullato. Tutto ciò che tratteneva è stato sbloccato; l’Attività mostra cosa è tornato al tuo saldo Ombrevale Private.",
  },
  es: {
    holdReleasing:
      "Un pago que este monedero canceló todavía se está liberando. Hasta que el servicio lo confirme, los fondos que retenía no cuentan como disponibles.",
    routeCancelled: "El pago original se canceló. {amount} volvió a tu saldo de Ombrevale Private.",
    routeCancelledUnknown:
      "El pago original se canceló. Todo lo que retenía quedó liberado; la Actividad muestra lo que volvió a tu saldo de Ombrevale Private.",
  },
  "pt-BR": {
    holdReleasing:
      "Um pagamento que esta carteira cancelou ainda está sendo liberado. Até que o serviço confirme, os fundos que ele retinha não contam como disponíveis.",
    routeCancelled: "O pagamento original foi cancelado. {amount} voltou para o seu saldo Ombrevale Private.",
    routeCancelledUnknown:
      "O pagamento original foi cancelado. Tudo o que ele retinha foi liberado; a Atividade mostra o que voltou para o seu saldo Ombrevale Private.",
  },
  ru: {
    holdReleasing:
      "Платёж, отменённый этим кошельком, ещё освобождается. Пока сервис это не подтвердит, удерживаемые им средства не считаются доступными.",
    routeCancelled: "Исходный платёж отменён. {amount} вернулось на ваш баланс Ombrevale Private.",
    routeCancelledUnknown:
      "Исходный платёж отменён. Всё, что он удерживал, освобождено; в разделе «Активность» видно, что вернулось на ваш баланс Ombrevale Private.",
  },
  hi: {
    holdReleasing:
      "इस वॉलेट द्वारा रद्द किया गया एक भुगतान अभी मुक्त किया जा रहा है। जब तक सेवा इसकी पुष्टि नहीं करती, उसके रोके गए फंड उपलब्ध नहीं गिने जाते।",
    routeCancelled: "मूल भुगतान रद्द कर दिया गया। {amount} आपके Ombrevale Private बैलेंस में वापस आ गया।",
    routeCancelledUnknown:
      "मूल भुगतान रद्द कर दिया गया। उसने जो कुछ रोका था वह मुक्त कर दिया गया; गतिविधि में दिखता है कि आपके Ombrevale Private बैलेंस में क्या वापस आया।",
  },
  ja: {
    holdReleasing:
      "このウォレットが取り消した支払いは、まだ解放の処理中です。サービスが確認するまで、その支払いが確保していた資金は利用可能として数えられません。",
    routeCancelled: "元の支払いは取り消されました。{amount} が Ombrevale Private 残高に戻りました。",
    routeCancelledUnknown:
      "元の支払いは取り消されました。確保されていた資金は解放されました。Ombrevale Private 残高に何が戻ったかはアクティビティで確認できます。",
  },
  ko: {
    holdReleasing:
      "이 지갑이 취소한 결제가 아직 해제되는 중입니다. 서비스가 확인할 때까지 그 결제가 묶어 둔 자금은 사용 가능 금액으로 계산되지 않습니다.",
    routeCancelled: "원래 결제가 취소되었습니다. {amount}이(가) Ombrevale Private 잔액으로 돌아왔습니다.",
    routeCancelledUnknown:
      "원래 결제가 취소되었습니다. 묶여 있던 자금은 해제되었으며, Ombrevale Private 잔액으로 무엇이 돌아왔는지는 활동에서 확인할 수 있습니다.",
  },
  id: {
    holdReleasing:
      "Pembayaran yang dibatalkan dompet ini masih sedang dilepaskan. Sampai layanan mengonfirmasinya, dana yang ditahannya tidak dihitung sebagai dana tersedia.",
    routeCancelled: "Pembayaran asli telah dibatalkan. {amount} kembali ke saldo Ombrevale Private Anda.",
    routeCancelledUnknown:
      "Pembayaran asli telah dibatalkan. Semua yang ditahannya telah dilepaskan; Aktivitas menunjukkan apa yang kembali ke saldo Ombrevale Private Anda.",
  },
  vi: {
    holdReleasing:
      "Một khoản thanh toán mà ví này đã hủy vẫn đang được giải phóng. Cho đến khi dịch vụ xác nhận, số tiền nó giữ chưa được tính là khả dụng.",
    routeCancelled: "Khoản thanh toán gốc đã được hủy. {amount} đã trở về số dư Ombrevale Private của bạn.",
    routeCancelledUnknown:
      "Khoản thanh toán gốc đã được hủy. Mọi khoản nó giữ đã được giải phóng; mục Hoạt động cho biết những gì đã trở về số dư Ombrevale Private của bạn.",
  },
  tr: {
    holdReleasing:
      "Bu cüzdanın iptal ettiği bir ödeme hâlâ serbest bırakılıyor. Hizmet bunu onaylayana kadar ödemenin tuttuğu bakiye kullanılabilir sayılmaz.",
    routeCancelled: "Asıl ödeme iptal edildi. {amount} Ombrevale Private bakiyenize geri döndü.",
    routeCancelledUnknown:
      "Asıl ödeme iptal edildi. Tuttuğu her şey serbest bırakıldı; Ombrevale Private bakiyenize neyin geri döndüğünü Etkinlik bölümünde görebilirsiniz.",
  },
  nl: {
    holdReleasing:
      "Een betaling die deze wallet heeft afgebroken, wordt nog vrijgegeven. Tot de dienst dit bevestigt, tellen de middelen die ze vasthield niet als beschikbaar.",
    routeCancelled: "De oorspronkelijke betaling is afgebroken. {amount} is teruggegaan naar uw Ombrevale Private-saldo.",
    routeCancelledUnknown:
      "De oorspronkelijke betaling is afgebroken. Alles wat ze vasthield, is vrijgegeven; Activiteit toont wat er naar uw Ombrevale Private-saldo is teruggegaan.",
  },
  pl: {
    holdReleasing:
      "Płatność anulowana przez ten portfel jest jeszcze zwalniana. Dopóki usługa tego nie potwierdzi, środki, które blokowała, nie są liczone jako dostępne.",
    routeCancelled: "Pierwotna płatność została anulowana. {amount} wróciło na Twoje saldo Ombrevale Private.",
    routeCancelledUnknown:
      "Pierwotna płatność została anulowana. Wszystko, co blokowała, zostało zwolnione; w Aktywności widać, co wróciło na Twoje saldo Ombrevale Private.",
  },
  fa: {
    holdReleasing:
      "پرداختی که این کیف پول لغو کرده هنوز در حال آزاد شدن است. تا وقتی سرویس آن را تأیید نکند، وجوهی که نگه داشته بود قابل خرج شمرده نمی‌شود.",
    routeCancelled: "پرداخت اصلی لغو شد. {amount} به موجودی Ombrevale Private شما برگشت.",
    routeCancelledUnknown:
      "پرداخت اصلی لغو شد. هر آنچه نگه داشته بود آزاد شد؛ بخش فعالیت نشان می‌دهد چه چیزی به موجودی Ombrevale Private شما برگشت.",
  },
  "zh-CN": {
    holdReleasing: "此钱包取消的一笔付款仍在释放中。在服务确认之前，它占用的资金不计入可用余额。",
    routeCancelled: "原始付款已取消。{amount} 已退回你的 Ombrevale Private 余额。",
    routeCancelledUnknown: "原始付款已取消。它占用的资金均已释放；可在“活动”中查看退回你 Ombrevale Private 余额的金额。",
  },
  ar: {
    holdReleasing:
      "لا تزال دفعة ألغتها هذه المحفظة قيد التحرير. وإلى أن تؤكد الخدمة ذلك، لا تُحتسب الأموال التي كانت تحجزها ضمن الرصيد المتاح.",
    routeCancelled: "أُلغيت الدفعة الأصلية. عاد {amount} إلى رصيدك في Ombrevale Private.",
    routeCancelledUnknown:
      "أُلغيت الدفعة الأصلية. حُرِّر كل ما كانت تحجزه؛ ويعرض النشاط ما عاد إلى رصيدك في Ombrevale Private.",
  },
};

export function cancelText(locale: Locale, key: CancelTextKey, values?: PlaceholderValues): string {
  return fillPlaceholders(screenEntry(CANCEL_TEXTS, locale)[key], values);
}
