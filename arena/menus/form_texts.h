#pragma once

// Texts and style sheets of the station's widgets that the code sets: dialog titles, the
// file chooser's filter, label texts and the style sheets of the scoring points and the
// wall indicator.

#include <string>

namespace station {

// Scoring-point labels: once their point is reached, and after a contest reset.
inline constexpr const char* point_reached_style = "background-color:green";
inline constexpr const char* point_cleared_style = "background-color:rgb(235, 235, 235)";

// The wall indicator's style sheet: the top, right, bottom and left border pieces
// ("border-top:20px solid white;" when open, "... red;" when not), each followed by a line
// feed, chosen by the last four characters of `walls` (north, east, south, west; only "1"
// is open). Throws std::invalid_argument when `walls` has fewer than four characters.
std::string wall_indicator_style(const std::string& walls);

// Titles of the two limit message boxes.
inline constexpr const char* time_limit_title = "达到时间上限";
inline constexpr const char* touch_limit_title = "达到碰触上限";

// Title of the notice of a failed score upload.
inline constexpr const char* score_upload_failed_title = "成绩上传失败";
// Title of the notice of score records that the server refused for good.
inline constexpr const char* score_refused_title = "成绩被服务器拒收";
// Title of the notice that the records that waited have all gone.
inline constexpr const char* score_upload_recovered_title = "成绩已补传";
// Title of the notice of a score record that cannot be sent as it is (control characters).
inline constexpr const char* score_unsendable_title = "成绩记录无法按原样上传";
// Title of the notices of the file of records not yet sent (unreadable, or not writable).
inline constexpr const char* score_outbox_title = "未上传成绩记录文件";

// The plot label's text until the first read-out.
inline constexpr const char* plot_label_start_text =
    "<span style='font-size:12pt'>show data</span>";

// The upload and download dialog: its title, the file chooser's filter and the box for a
// file of another name.
inline constexpr const char* archive_dialog_title = "Upload & Download";
inline constexpr const char* archive_name_filter = "*.zip";
inline constexpr const char* wrong_name_title = "Wrong name";
inline constexpr const char* wrong_name_text = "Only contest.zip!";

}  // namespace station
