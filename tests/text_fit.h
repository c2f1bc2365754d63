#pragma once
// Finds the captions that a window shows cut off: the text of a label, push
// button, check box, radio button, group box or tab that needs more room
// than its control gives it (with the margins and the check box indicator
// as the window's style draws them), that runs past the edge of a control
// holding it, or that a control stacked above it covers.

#include <QString>
#include <QList>
#include <QStringList>

class QWidget;

namespace land::formcheck {

// One line per cut caption of `window` and of every control in it that is
// shown, naming the window (`formName`), the control and its text. The
// captions of `skipped` controls are not looked at.
QStringList cutCaptions(const QWidget& window, const QString& formName, const QList<const QWidget*>& skipped = {});

}  // namespace land::formcheck
