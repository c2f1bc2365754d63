#include "common/ui/tcvn_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "common/tcvn.h"

namespace land::ui {

QString fromTcvn(std::string_view tcvn) { return QString::fromStdString(tcvnToUtf8(tcvn)); }

std::string toTcvn(const QString& text, bool* exact) {
    // Shown data comes back byte for byte, its tone bytes included; only a text
    // TCVN3 cannot hold as it stands is composed first (letters an input
    // method typed apart).
    bool asIs = true;
    std::string bytes = utf8ToTcvn(text.toStdString(), &asIs);
    if (!asIs) bytes = utf8ToTcvn(text.normalized(QString::NormalizationForm_C).toStdString(), &asIs);
    if (exact) *exact = asIs;
    return bytes;
}

void setTcvnText(QLabel& label, std::string_view tcvn) { label.setText(fromTcvn(tcvn)); }
void setTcvnText(QLineEdit& edit, std::string_view tcvn) { edit.setText(fromTcvn(tcvn)); }
std::string tcvnText(const QLineEdit& edit) { return toTcvn(edit.text()); }
void addTcvnItem(QComboBox& box, std::string_view tcvn) { box.addItem(fromTcvn(tcvn)); }
std::string tcvnText(const QComboBox& box) { return toTcvn(box.currentText()); }

}  // namespace land::ui
