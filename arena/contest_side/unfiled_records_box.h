#pragma once

// The box at the window's close while score records are in neither score.txt nor the outbox:
// how many, why, their whole text to copy, and 重试 or 仍然关闭.

class QWidget;

namespace station {

class ScoreUploads;

// Tries both files again for every record that one lacks; while records are still in neither,
// shows the box (modal to `window`): 重试 tries again and asks again with what is then left,
// 仍然关闭 lets them go (to standard error, at the close). True when the window may close:
// none is left, or 仍然关闭; false when the box was dismissed (Esc): the window stays open.
bool let_unfiled_records_go(QWidget* window, ScoreUploads& uploads);

}  // namespace station
