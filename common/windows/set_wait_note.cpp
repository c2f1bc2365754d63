/*
 * Builds the answering wait with a callback that turns the waited file's name into the status-bar
 * note; an empty name marks the wait's end and gives an empty note, which clears the bar.
 */
#include "common/windows/set_wait_note.h"

#include <QPointer>
#include <QStatusBar>

#include "common/ui/answering_wait.h"

namespace land::windows {

SetWaitNote::SetWaitNote(QStatusBar* bar, std::function<void(const QString& note)> alsoShow)
    : m_wait(std::make_unique<ui::AnsweringWait>(
          bar->window(), [bar = QPointer<QStatusBar>(bar), alsoShow = std::move(alsoShow)](const QString& file) {
              const QString note = file.isEmpty() ? QString() : QString::fromUtf8(kSetWaitNote).arg(file);
              if (alsoShow) alsoShow(note);
              // The bar is held through a QPointer, so a bar destroyed first is skipped while
              // alsoShow is still told.
              if (!bar) return;
              if (note.isEmpty())
                  bar->clearMessage();
              else
                  bar->showMessage(note);
          })) {}

SetWaitNote::~SetWaitNote() = default;

}  // namespace land::windows
