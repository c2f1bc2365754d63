/*
 * Keeps the current Dialogs seam in one pointer, falls back to a Qt implementation, and routes
 * MsgBox and InputBox through it, titling them with the program name when no title is given.
 */
#include "common/ui/dialogs.h"

#include <QCoreApplication>

#include "common/ui/qt_dialogs.h"

namespace land::ui {

namespace {
Dialogs* g_current = nullptr;
}

Dialogs& dialogs() {
    // This is built on the first call, even when a scope is installed, and lives until the program
    // exits.
    static QtDialogs real;
    return g_current ? *g_current : real;
}

// Scopes nest like a stack: each saves the seam it replaced and restores it, so they must end in
// reverse order.
DialogsScope::DialogsScope(Dialogs& d) : m_previous(g_current) { g_current = &d; }
DialogsScope::~DialogsScope() { g_current = m_previous; }

int MsgBox(const QString& prompt, int buttons, const QString& title) {
    return dialogs().messageBox(prompt, buttons, title.isEmpty() ? programTitle() : title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return dialogs().inputBox(prompt, title.isEmpty() ? programTitle() : title, defaultText).value_or(QString());
}

QString programTitle() { return QCoreApplication::applicationName(); }

}  // namespace land::ui
