#pragma once
// TCVN3 text in widgets. Data stays TCVN3 bytes; it is turned into Unicode only
// to be shown, and what a user types is turned back into TCVN3 bytes.

#include <QString>

#include <string>
#include <string_view>

class QComboBox;
class QLabel;
class QLineEdit;

namespace land::ui {

// The Unicode text that shows the TCVN3 bytes; every byte survives the round trip.
QString fromTcvn(std::string_view tcvn);
// The TCVN3 bytes of a shown or typed text; characters TCVN3 has no byte for
// become '?', and *exact (when given) tells whether any did.
std::string toTcvn(const QString& text, bool* exact = nullptr);

// The same for the usual controls.
void setTcvnText(QLabel& label, std::string_view tcvn);
void setTcvnText(QLineEdit& edit, std::string_view tcvn);
std::string tcvnText(const QLineEdit& edit);
void addTcvnItem(QComboBox& box, std::string_view tcvn);
std::string tcvnText(const QComboBox& box);

}  // namespace land::ui
