/*
 * Builds the Chinese messages about the outbox file of unsent score records: what went wrong
 * opening it, another station holding it, and failures to write it. score_outbox_open_text checks
 * its cases in a fixed order: a read or link problem, then a file taken by another station, then
 * an unwritable file. It returns an empty string when none applies. The own argument names this
 * run's separate file, and is empty when none could be made.
 */
#include "evalclient/score_outbox.h"

#include <algorithm>

#include "evalclient/score_file.h"

namespace evalclient {

std::string score_outbox_open_text(const ScoreOutbox::Opened& opened, const std::string& file,
                                   const std::string& why_unwritable, const std::string& own) {
    // Counts only held records whose state is waiting. For example, 5 records of which 3 are
    // waiting give "3".
    const std::string waiting = std::to_string(
        std::count_if(opened.records.begin(), opened.records.end(),
                      [](const auto& held) { return held.record.state == OutboxState::waiting; }));
    const std::string own_text =
        own.empty() ? "本次运行的新记录照常上传，但关闭时仍未上传的只保存在 score.txt 中（工作站在"
                      "每次保存、上传时再试着另建自己的文件）。"
                    : "本次运行的新记录保存在 " + own + " 中，照常上传。";
    // A problem outranks both taken and unwritable. moved_to then decides between the text for a
    // file left as it was and the text for a renamed file.
    if (!opened.problem.empty())
        return (opened.linked ? file + " 不能使用：" : "无法完整读取 " + file + "：") +
               opened.problem + "。\n\n" +
               (opened.moved_to.empty()
                    ? "文件保持原样，其中的 " + waiting + " 条记录本次不上传（" + why_unwritable +
                          "）；本次运行也不改写它。" + own_text +
                          "请修复该文件（或其所在文件夹）后重新启动工作站。"
                    : "原文件已改名为 " + opened.moved_to + "，内容没有丢失" +
                          (opened.linked ? "，另一个名字下的文件也没有被改动" : "") +
                          "。其中的记录本次没有上传。") +
               "\n\n该文件中的记录通常也已写入 score.txt；没有写入的（score.txt 写不进，或工作站"
               "在写入前被终止）全文都在该文件中。请查看 score.txt "
               "和该文件，必要时交给比赛组织方。";
    // A file held by another station is reported the same way here as when it is found later,
    // through score_outbox_own_text.
    if (opened.taken) return score_outbox_own_text(file, own);
    // With no problem, not taken and nothing unwritable, there is nothing to tell, so the caller
    // gets an empty string.
    if (why_unwritable.empty()) return {};
    // A record that goes without being noted would go again at every start.
    return why_unwritable + "。\n\n因此其中的 " + waiting +
           " 条记录本次不上传：否则每次启动都会再上传一次。文件保持原样。" + own_text + "\n\n" +
           file_advice_text(file_refusal(file), file) + "，然后重新启动工作站。";
}

std::string score_outbox_own_text(const std::string& file, const std::string& own) {
    return "另一个工作站正在使用 " + file +
           "，其中的记录由它上传（项目文件夹的锁不起作用时，一个文件夹中可能同时运行两个工作站）。"
           "\n\n" +
           (own.empty() ? "本工作站也无法另建自己的文件：本次运行的新记录照常上传，但关闭时仍未"
                          "上传的只保存在 score.txt 中。"
                        : "本工作站的记录保存在它自己的文件 " + own +
                              " 中，只由本工作站上传；关闭时仍未上传的，由下一个能锁定该文件的"
                              "工作站启动时先上传。");
}

std::string score_outbox_write_failure_text(const std::string& why, int err,
                                            const std::string& file,
                                            std::size_t only_in_score_file) {
    std::string text = why + "。\n\n" + file_advice_text(err, file) + "。";
    // A count of zero adds no paragraph, so the message is only the reason and the advice.
    if (only_in_score_file > 0)
        text += "\n\n" + std::to_string(only_in_score_file) +
                " 条成绩记录只保存在 score.txt 中，没有写入 " + file +
                "：它们照常上传，但若工作站关闭时仍未上传，下次启动不会自动补传。工作站在每次保存、"
                "上传和关闭时都再试着写入。";
    return text;
}

}  // namespace evalclient
