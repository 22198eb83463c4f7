#include "HttpClientPost.h"

#include "HttpClient.h"
#include "Log.h"

BOOL CHttpClientPost::Post(const std::string& url, const std::string& body, int& status, std::string& reply) {
    // The service takes the bare document: no header beyond the length, as the
    // requests have always been sent.
    CHttpClient client;
    HttpReply answer;
    if (!client.Post(url, body, answer)) {
        // The request body holds the password: only the error goes to the log.
        CLog::LogFormat(0, "CHttpClientPost::Post %s", answer.errorText.c_str());
        return FALSE;
    }
    status = static_cast<int>(answer.status);
    reply = std::move(answer.body);
    return TRUE;
}
