#include "common/windows/set_wait_note.h"

#include <QPointer>
#include <QStatusBar>

#include "common/ui/answering_wait.h"

namespace land::windows {

SetWaitNote::SetWaitNote(QStatusBar* bar)
    : m_wait(std::make_unique<ui::AnsweringWait>(bar->window(), [bar = QPointer<QStatusBar>(bar)](const QString& file) {
          if (!bar) return;
          if (file.isEmpty())
              bar->clearMessage();
          else
              bar->showMessage(QString::fromUtf8(kSetWaitNote).arg(file));
      })) {}

SetWaitNote::~SetWaitNote() = default;

}  // namespace land::windows
