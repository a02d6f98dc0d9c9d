#pragma once

// The virtual board's window shows what a send brought once the send has returned to the
// event loop, all its words at once: the window tests wait for that update before they read.

#include "app/virtualboardwindow.h"
#include "sim/VirtualBoard.h"

#include <QString>
#include <QTableWidget>
#include <QTest>

// Runs the event loop until the window lists the board's last word (at most 5 s); false when
// it never does.
inline bool boardWindowCaughtUp(const VirtualBoardWindow& window, const VirtualBoard& board)
{
    const auto* list = window.findChild<QTableWidget*>(QStringLiteral("tvwWords"));
    return list && QTest::qWaitFor([&] {
               const int rows = list->rowCount();
               return rows > 0 &&
                      list->item(rows - 1, 0)->text() == QString::number(board.wordsReceived());
           });
}
