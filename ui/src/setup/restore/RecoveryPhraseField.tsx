// The restore form's recovery phrase: a text area that, once the user has
// paused typing or left it, says how many words it holds when that is not a
// length a recovery phrase has.
import type { Ref } from "react";
import { useId } from "react";

import { formatCount } from "../../i18n/numbers";
import { fieldDirection } from "../../shared/field-direction";
import { isolatedOutsideText } from "../../shared/outside-text";
import { useFieldPause } from "../../shared/field-pause";
import { FieldMessage, fieldMessageId, inputClass } from "../panel-pieces";
import { useSetupTexts } from "../texts/use-setup-texts";
import { phraseRefusal, type PhraseRefusal } from "./restore-flow";

export function RecoveryPhraseField({
  value,
  disabled,
  onValueChange,
  refusedBy,
  fieldRef,
}: {
  readonly value: string;
  readonly disabled: boolean;
  readonly onValueChange: (value: string) => void;
  /** The id of the panel's message that refuses the phrase (the core's refusal): the field is marked invalid and described by it too. */
  readonly refusedBy?: string;
  readonly fieldRef?: Ref<HTMLTextAreaElement>;
}) {
  const { locale, text, shown, marks } = useSetupTexts();
  const refusalText = (refused: PhraseRefusal) =>
    refused.kind === "word-count"
      ? // Western digits with the locale's grouping keep their order in either
        // direction, so the count needs no isolate of its own.
        shown("recoveryPhraseWordCount", { count: formatCount(locale, refused.count) })
      : // The word is the user's own text, isolated in its own direction.
        shown("recoveryPhraseUnknownWord", { number: formatCount(locale, refused.position), word: isolatedOutsideText(refused.word) });
  const id = useId();
  const pause = useFieldPause(value);
  const refused = pause.show ? phraseRefusal(value) : undefined;
  const reason = refused === undefined ? undefined : refusalText(refused);
  const describedBy = [...(reason === undefined ? [] : [fieldMessageId(id)]), ...(refusedBy === undefined ? [] : [refusedBy])];
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-sm font-medium text-fg-muted">
        {shown("recoveryPhrase")}
      </label>
      <textarea
        id={id}
        rows={4}
        dir={fieldDirection(value)}
        spellCheck={false}
        autoComplete="off"
        autoCapitalize="off"
        autoCorrect="off"
        className={`${inputClass} font-mono text-sm`}
        placeholder={text("recoveryPhrasePlaceholder")}
        {...marks("recoveryPhrasePlaceholder")}
        aria-invalid={describedBy.length > 0}
        aria-describedby={describedBy.length > 0 ? describedBy.join(" ") : undefined}
        ref={fieldRef}
        value={value}
        disabled={disabled}
        onChange={(event) => onValueChange(event.target.value)}
        onBlur={pause.onBlur}
      />
      <FieldMessage fieldId={id} reason={reason} />
    </div>
  );
}
