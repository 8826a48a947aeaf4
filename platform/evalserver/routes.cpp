/*
 * Binds the station's endpoints to a DataStore: GET /mzhub/upload/ answers "1" or "0" for whether
 * an archive is stored, POST there stores one from a multipart form, GET /mzhub/download/ returns
 * it or "0", and POST /mzhub/uploadscore/ appends a URL-encoded score record. Each handler runs
 * inside answer, which turns what it throws into a 400 or 500 reply with a logged reason. An error
 * handler gives the library's own error replies a reason as well.
 */
#include "routes.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "score_form.h"

namespace evalserver {
namespace {

const char* const text_type = "text/plain; charset=utf-8";

void log_line(const std::string& line) {
    std::fprintf(stderr, "evalserver: %s\n", line.c_str());
    std::fflush(stderr);
}

void reply(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, text_type);
}

// Runs one handler; what it throws becomes a reply with the reason and a log line.
// A refusal's body is its reason, or "0" where the caller reads any other body as data.
void answer(const httplib::Request& req, httplib::Response& res,
            const std::function<void()>& handler, bool refusal_says_none = false) {
    // Every refusal is logged with its method and path, whatever body the client gets.
    auto refuse = [&](int status, const std::string& why) {
        log_line(req.method + " " + req.path + ": " + why);
        reply(res, status, refusal_says_none ? "0" : why + "\n");
    };
    try {
        handler();
    } catch (const InvalidUserName& e) {
        refuse(400, std::string("invalid user name: ") + e.what());
    } catch (const std::invalid_argument& e) {
        refuse(400, e.what());
    } catch (const std::exception& e) {
        refuse(500, e.what());
    }
}

std::string query_user(const httplib::Request& req) {
    // A missing parameter and a repeated one are refused alike.
    if (req.get_param_value_count("username") != 1)
        throw std::invalid_argument("the request needs one query parameter username");
    return req.get_param_value("username");
}

const httplib::MultipartFormData& form_part(const httplib::Request& req, const char* name) {
    if (req.files.count(name) != 1)
        throw std::invalid_argument(std::string("the multipart form needs one field ") + name);
    return req.files.find(name)->second;
}

void status_call(DataStore& store, const httplib::Request& req, httplib::Response& res) {
    // An invalid name throws from DataStore and becomes a 400 in answer.
    reply(res, 200, store.has_archive(query_user(req)) ? "1" : "0");
}

void upload_call(DataStore& store, const httplib::Request& req, httplib::Response& res) {
    if (!req.is_multipart_form_data())
        throw std::invalid_argument(
            "expected a multipart form (multipart/form-data) with the fields username and file");
    const std::string user = form_part(req, "username").content;
    const httplib::MultipartFormData& file = form_part(req, "file");
    // A plain form field has no file name; requiring one tells an uploaded file from a typed
    // value.
    if (file.filename.empty())
        throw std::invalid_argument("the field file is not a file part (it has no file name)");
    // A download answers "0" for "nothing stored", so such an archive could never come back.
    if (file.content == "0")
        throw std::invalid_argument("an archive that holds only the text 0 cannot be stored");
    store.write_archive(user, file.content);
    log_line("stored the archive of " + user + " (" + std::to_string(file.content.size()) +
             " bytes, sent as " + file.filename + ")");
    reply(res, 200, "1");
}

void download_call(DataStore& store, const httplib::Request& req, httplib::Response& res) {
    const auto archive = store.read_archive(query_user(req));
    if (!archive) {
        reply(res, 200, "0");
        return;
    }
    res.status = 200;
    // The client always gets the archive under this fixed name, whatever name it was uploaded
    // under.
    res.set_header("Content-Disposition", "attachment; filename=\"contest.zip\"");
    res.set_content(*archive, "application/zip");
}

void score_call(DataStore& store, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& read_body) {
    std::string body;
    // Returning true tells the reader to go on delivering the body.
    auto keep = [&](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
    };
    if (req.is_multipart_form_data()) {
        // Read it all the same, or its rest would be taken for the next request.
        read_body([](const httplib::MultipartFormData&) { return true; }, keep);
        throw std::invalid_argument("expected a form text, not a multipart form");
    }
    // false when the body ends early or cannot be read.
    const bool complete = read_body(keep);
    if (!complete) throw std::invalid_argument("the request body could not be read whole");
    const auto form = parse_score_form(body);
    if (!form)
        throw std::invalid_argument(
            "expected a form text (URL-encoded) with one field username and one field score");
    store.append_score(form->username, form->score);
    log_line("appended a score record of " + form->username);
    reply(res, 200, "1");
}

}  // namespace

void add_routes(httplib::Server& server, DataStore& store) {
    server.Get("/mzhub/upload/", [&store](const httplib::Request& req, httplib::Response& res) {
        answer(req, res, [&] { status_call(store, req, res); });
    });
    server.Post("/mzhub/upload/", [&store](const httplib::Request& req, httplib::Response& res) {
        answer(req, res, [&] { upload_call(store, req, res); });
    });
    server.Get("/mzhub/download/", [&store](const httplib::Request& req, httplib::Response& res) {
        answer(
            req, res, [&] { download_call(store, req, res); }, true);
    });
    // This route takes a ContentReader, so the library leaves the body unread and score_call pulls
    // it itself.
    server.Post("/mzhub/uploadscore/", [&store](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& read_body) {
        answer(req, res, [&] { score_call(store, req, res, read_body); });
    });

    // Replies that the library makes itself (unknown path, unreadable body) get a reason too.
    const httplib::Server::HandlerWithResponse explain = [](const httplib::Request& req,
                                                            httplib::Response& res) {
        // A body already set means a handler replied, as answer does on a refusal; that reply
        // passes through unchanged.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        std::string why;
        if (res.status == 404)
            why = "no such endpoint: " + req.path +
                  " (served: /mzhub/upload/, /mzhub/download/, /mzhub/uploadscore/)";
        else if (res.status == 405)
            why = "method " + req.method + " is not served on " + req.path;
        else
            why = "the request could not be read (status " + std::to_string(res.status) +
                  "): check its body, for example the multipart form";
        // A connection that closed before a whole request came has no method and is not logged.
        if (!req.method.empty()) log_line(req.method + " " + req.path + ": " + why);
        res.set_content(why + "\n", text_type);
        return httplib::Server::HandlerResponse::Handled;
    };
    server.set_error_handler(explain);
}

}  // namespace evalserver
