#pragma once

#include <QEvent>
#include <QFocusEvent>

// Whether an event is the user leaving a control: its loss of the input focus to another
// control of the program, whatever moved it (Tab, a click, an accelerator, the program).
// Another window taking the activation, a popup such as the control's own context menu, or
// Alt alone putting the focus on the menu bar, is no leaving: the focus comes back to the
// control afterwards. The fields' leave handlers
// and the custom rows' hex entries both go by this one rule.
inline bool isLeavingFocus(const QEvent& event)
{
    if (event.type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}
