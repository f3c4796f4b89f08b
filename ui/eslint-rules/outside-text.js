// Texts from the wallet service and the desktop program reach the screen
// through one helper (src/shared/outside-text.ts and its OutsideText), which
// removes their direction characters and isolates them. Two checks keep
// stragglers out:
//   - a failure's message (the `message` of an Error, a DOMException or one
//     of their kinds) is read only by that helper's `failureText`;
//   - a failure or message held in a variable (named ...error, ...failure,
//     ...alert or ...message) is not put on the screen as a bare child: it
//     goes through <OutsideText text={...} />, or sits alone in an element
//     that sets its own direction (a message line with dir="auto" whose
//     outside parts were read through failureText).
const SHOWN_NAME = /(error|failure|alert|message)$/i;

/** Whether `type` is an error: it has the members an Error has (a union when any part is). */
function isErrorType(type) {
  const parts = type.isUnion() ? type.types : [type];
  return parts.some(
    (part) => part.getProperty("message") !== undefined && part.getProperty("name") !== undefined && part.getProperty("stack") !== undefined,
  );
}

/** Whether the element holding `container` sets its own direction. */
function inOwnDirection(container) {
  const element = container.parent;
  return (
    element.type === "JSXElement" &&
    element.openingElement.attributes.some((attribute) => attribute.type === "JSXAttribute" && attribute.name.name === "dir")
  );
}

function shownName(expression) {
  if (expression.type === "Identifier") {
    return expression.name;
  }
  if (expression.type === "MemberExpression" && !expression.computed && expression.property.type === "Identifier") {
    return expression.property.name;
  }
  return undefined;
}

const rule = {
  meta: {
    type: "problem",
    schema: [],
    messages: {
      read: "Read a failure's text with failureText (src/shared/outside-text.ts): it removes the direction characters a service or native text may carry.",
      shown: "Show a failure or service text with <OutsideText text={...} /> (src/shared/OutsideText.tsx): without its direction characters, isolated in its own direction.",
    },
  },
  create(context) {
    const services = context.sourceCode.parserServices;
    return {
      MemberExpression(node) {
        if (node.computed || node.property.type !== "Identifier" || node.property.name !== "message") {
          return;
        }
        if (services?.program && isErrorType(services.getTypeAtLocation(node.object))) {
          context.report({ node, messageId: "read" });
        }
      },
      JSXExpressionContainer(node) {
        if (node.parent.type !== "JSXElement" && node.parent.type !== "JSXFragment") {
          return;
        }
        const name = shownName(node.expression);
        if (name !== undefined && SHOWN_NAME.test(name) && !inOwnDirection(node)) {
          context.report({ node, messageId: "shown" });
        }
      },
    };
  },
};

export default { rules: { "outside-text": rule } };
