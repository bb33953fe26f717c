/*
 * Sends text into a KakaoTalk chat through an MCP server, speaking JSON-RPC over HTTP POST. A send
 * first needs the name of a memo tool; when none is remembered, a session is initialised, the
 * tools are listed and one is chosen. Session id, tool name and request counter are shared by the
 * whole process, so later sends go straight to the tool call. post handles the JSON-RPC requests
 * and turns failures into exceptions. sendNotification adds the stored settings, one token renewal
 * with one retry, and silence on failure.
 */
#include "services/messengers/kakao_play_mcp_service.h"

#include "core/endpoints.h"
#include "core/errors.h"
#include "db/db_helper.h"
#include "services/ai/ai_service.h"
#include "services/http_client.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {
// The session id and tool name are dropped together by forgetSession, because the tool was found
// by a listing made within that session.
struct State {
    std::optional<QString> sessionId;
    std::optional<QString> memoTool;
    // Ids 1 (initialize) and those after a renewal (from 10) stay apart.
    qint64 requestId = 2;
};

State& state()
{
    static State instance;
    return instance;
}

QUrl mcpUrl()
{
    return QUrl(Endpoints::playMcpUrl() + u"/mcp"_s);
}

QByteArray bearer(const QString& accessToken)
{
    return "Bearer " + accessToken.toUtf8();
}

// Bodies and headers are built outside the coroutines: GCC 12 cannot keep initializer lists in a coroutine frame.
QByteArray initializeMessage()
{
    using namespace Http;
    // The values given to jsonObject are finished JSON, so texts pass through jsonString while the
    // id and the empty capabilities are written raw. The fixed id 1 is why the shared counter
    // starts at 2.
    return jsonObject({{"jsonrpc", jsonString(u"2.0"_s)},
                       {"id", "1"},
                       {"method", jsonString(u"initialize"_s)},
                       {"params", jsonObject({{"protocolVersion", jsonString(u"2025-03-26"_s)},
                                              {"clientInfo", jsonObject({{"name", jsonString(u"ZelvoAI"_s)},
                                                                         {"version", jsonString(u"1.0.0"_s)}})},
                                              {"capabilities", "{}"}})}});
}

QByteArray initializedMessage()
{
    using namespace Http;
    // Without an "id" this is a JSON-RPC notification, to which the server owes no answer.
    return jsonObject({{"jsonrpc", jsonString(u"2.0"_s)}, {"method", jsonString(u"notifications/initialized"_s)}});
}

QByteArray toolsListMessage(qint64 id)
{
    using namespace Http;
    return jsonObject(
        {{"jsonrpc", jsonString(u"2.0"_s)}, {"id", QByteArray::number(id)}, {"method", jsonString(u"tools/list"_s)}});
}

QByteArray toolsCallMessage(qint64 id, const QString& tool, const QString& text)
{
    using namespace Http;
    // The text always travels under the argument name "text", so the chosen tool has to accept an
    // argument of that name.
    return jsonObject({{"jsonrpc", jsonString(u"2.0"_s)},
                       {"id", QByteArray::number(id)},
                       {"method", jsonString(u"tools/call"_s)},
                       {"params", jsonObject({{"name", jsonString(tool)},
                                              {"arguments", jsonObject({{"text", jsonString(text)}})}})}});
}

QList<Http::Header> mcpHeaders(const QString& accessToken, bool accept)
{
    QList<Http::Header> headers{{"Content-Type", "application/json"}};
    if (accept)
        // Servers that follow the protocol refuse a client that cannot take an event stream.
        headers.append(Http::Header{"Accept", "application/json, text/event-stream"});
    headers.append(Http::Header{"Authorization", bearer(accessToken)});
    // Read when the request is built: the first initialize goes out without a session header, and
    // requests built after post has stored an id carry it.
    if (const auto& session = state().sessionId)
        headers.append(Http::Header{"Mcp-Session-Id", session->toUtf8()});
    return headers;
}

Http::Request mcpRequest(const QString& accessToken, const QByteArray& message)
{
    return Http::Request{"POST", mcpUrl(), mcpHeaders(accessToken, true), message,
                         KakaoPlayMcpService::timing().requestTimeout};
}

Http::Request initializedRequest(const QString& accessToken)
{
    return Http::Request{"POST", mcpUrl(), mcpHeaders(accessToken, false), initializedMessage(),
                         KakaoPlayMcpService::timing().initializedTimeout};
}

Http::Request refreshRequest(const QString& refreshToken)
{
    // A plain REST call outside the MCP session: it carries neither the bearer token nor the
    // session id, only the refresh token in its body.
    return Http::Request{"POST",
                         QUrl(Endpoints::playMcpUrl() + u"/api/v1/auths/tokens:refresh"_s),
                         {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
                         Http::jsonObject({{"refreshToken", Http::jsonString(refreshToken)}}),
                         KakaoPlayMcpService::timing().refreshTimeout};
}

void requireAnswer(const Http::Result& result)
{
    // Has to run before the status is dereferenced, since a request that got no HTTP answer leaves
    // it empty.
    if (!result.status)
        throw PlatformError(result.failure);
}

QJsonObject decodeObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(u"JSON 해석 오류: "_s + error.errorString());
    if (!document.isObject())
        throw AppError(u"예상치 못한 응답 형식"_s);
    return document.object();
}

// The JSON-RPC answer of an event-stream reply: the data of the first event that holds an answer.
QByteArray answerOfEventStream(const QByteArray& body)
{
    QByteArray data;
    // CRLF pairs are replaced before single CRs. The other way round each pair would become two
    // line feeds, and the blank line between them would end an event after every line.
    const QList<QByteArray> lines = QByteArray(body).replace("\r\n", "\n").replace('\r', '\n').split('\n');
    for (const QByteArray& line : lines) {
        // At most one space after the colon belongs to the format and is removed. Other fields
        // such as "event:" or "id:" fall through both branches and are ignored.
        if (line.startsWith("data:")) {
            // Data lines of one event are joined with line feeds.
            const QByteArray value = line.mid(5).startsWith(' ') ? line.mid(6) : line.mid(5);
            data = data.isNull() ? value : data + '\n' + value;
        } else if (line.isEmpty() && !data.isNull()) {
            // A blank line closes the event. A progress notification has neither "result" nor
            // "error", so its data is dropped and the search goes on; data that is no JSON parses
            // to an empty object and is passed over likewise.
            const QJsonObject object = QJsonDocument::fromJson(data).object();
            if (object.contains(u"result"_s) || object.contains(u"error"_s))
                return data;
            data = QByteArray();
        }
    }
    // When the body stops right after a data line, without a line feed, no blank line closed the
    // event. Its data is returned unexamined and left to the caller to parse.
    return data.isNull() ? QByteArray() : data;
}

// A "tokenValue" that is no text, or an empty one, is no token.
std::optional<QString> tokenValue(const QJsonObject& answer, const QString& key)
{
    // A missing or non-object member converts to an empty object, so the lookup simply finds
    // nothing and no separate check is needed.
    const QJsonValue value = answer.value(key).toObject().value(u"tokenValue"_s);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

bool contains(const QString& haystack, const QStringList& words)
{
    for (const QString& word : words)
        if (haystack.contains(word))
            return true;
    return false;
}
} // namespace

KakaoPlayMcpService::Timing& KakaoPlayMcpService::timing()
{
    static Timing instance;
    return instance;
}

void KakaoPlayMcpService::forgetSession()
{
    // The next send then initialises and lists the tools again. The request counter is left alone;
    // refreshTokens sets it itself.
    state().sessionId.reset();
    state().memoTool.reset();
}

std::optional<QString> KakaoPlayMcpService::sessionId()
{
    return state().sessionId;
}

QCoro::Task<std::optional<QJsonObject>> KakaoPlayMcpService::post(QString accessToken, QByteArray message)
{
    const Http::Result result = co_await Http::send(mcpRequest(accessToken, message));
    requireAnswer(result);
    // Stored before the status is judged, so an id that comes with an error reply is taken over as
    // well. A reply without the header keeps the known session.
    if (const QByteArray session = result.header("mcp-session-id"); !session.isEmpty())
        state().sessionId = QString::fromUtf8(session);
    const int status = *result.status;
    // deliverNotification looks for "401" in the message text to decide on a renewal, so this
    // wording must keep the number.
    if (status == 401)
        throw AppError(u"401: 액세스 토큰이 만료되었습니다."_s);
    // Accepted without an answer. Callers see an empty optional here, as they do for an empty body
    // or a result that is not an object, and must not take it for a failure.
    if (status == 202)
        co_return std::nullopt;
    if (status != 200) {
        const QString body = QString::fromUtf8(result.body);
        throw AppError(u"MCP 오류 (%1): "_s.arg(status) + (body.size() > 150 ? body.left(150) : body));
    }
    // A prefix test, because the header may carry parameters, as in "text/event-stream;
    // charset=utf-8".
    const bool eventStream = result.header("Content-Type").trimmed().toLower().startsWith("text/event-stream");
    const QByteArray body = eventStream ? answerOfEventStream(result.body) : result.body;
    if (body.isEmpty())
        co_return std::nullopt;
    const QJsonObject answer = decodeObject(body);
    if (answer.contains(u"error"_s)) {
        const QJsonValue error = answer.value(u"error"_s);
        const QJsonValue errorMessage = error.toObject().value(u"message"_s);
        // An error object with a "message" is reported by that member; any other shape, such as a
        // bare text or an object with only a code, is printed whole.
        const bool hasMessage = error.isObject() && !errorMessage.isUndefined();
        throw AppError(u"MCP 오류: "_s + AiService::printJson(hasMessage ? errorMessage : error));
    }
    const QJsonValue resultValue = answer.value(u"result"_s);
    if (!resultValue.isObject())
        co_return std::nullopt;
    co_return resultValue.toObject();
}

QCoro::Task<> KakaoPlayMcpService::initialize(QString accessToken)
{
    // The session id is the only mark of a finished handshake. With a server that hands out none,
    // each listing of the tools starts with a new initialize.
    if (state().sessionId)
        co_return;
    const std::optional<QJsonObject> result = co_await post(accessToken, initializeMessage());
    if (!result)
        co_return;
    // Whatever the server makes of the notification, the session is usable or the next request says so.
    co_await Http::send(initializedRequest(accessToken));
}

QCoro::Task<QJsonArray> KakaoPlayMcpService::fetchToolsList(QString accessToken)
{
    // The handshake comes first so that the listing already carries the session header.
    co_await initialize(accessToken);
    const qint64 id = state().requestId++;
    const std::optional<QJsonObject> result = co_await post(accessToken, toolsListMessage(id));
    if (!result)
        co_return QJsonArray{};
    co_return result->value(u"tools"_s).toArray();
}

std::optional<QString> KakaoPlayMcpService::chooseMemoTool(const QJsonArray& tools)
{
    // A plain substring test, so "me" also matches "message" or "name".
    static const QStringList words{u"me"_s,        u"memo"_s,    u"나와의"_s, u"my_chat"_s,
                                   u"mymessage"_s, u"talk_me"_s, u"send_me"_s};
    // The server's order decides, not the order of the words: the first tool with a match in name
    // or description wins. Matching uses lower-case copies, but the name is returned as the server
    // spelled it: of "search_places" and "SendMemo", both without description, "SendMemo" is
    // chosen.
    for (const QJsonValue& tool : tools) {
        const QString name = tool[u"name"_s].toString().toLower();
        const QString description = tool[u"description"_s].toString().toLower();
        if (contains(name, words) || contains(description, words))
            return tool[u"name"_s].toString();
    }
    // With no match at all the first tool is tried, provided it has a name. Only an empty list or
    // a nameless first tool leads to no choice.
    if (!tools.isEmpty()) {
        const QString first = tools.first()[u"name"_s].toString();
        if (!first.isEmpty())
            return first;
    }
    return std::nullopt;
}

QCoro::Task<QString> KakaoPlayMcpService::getOrFetchMemoTool(QString accessToken)
{
    if (const auto& remembered = state().memoTool)
        co_return *remembered;
    const QJsonArray tools = co_await fetchToolsList(accessToken);
    const std::optional<QString> chosen = chooseMemoTool(tools);
    if (!chosen)
        throw AppError(
            u"나와의 채팅방 도구를 찾을 수 없습니다.\nPlayMCP 도구함에 카카오톡 서버가 추가되어 있는지 확인하세요."_s);
    // Remembered only on success, so after a failure the next send asks the server for its tools
    // again.
    state().memoTool = *chosen;
    co_return *chosen;
}

QCoro::Task<> KakaoPlayMcpService::sendToMyChat(QString accessToken, QString text)
{
    const QString tool = co_await getOrFetchMemoTool(accessToken);
    // Taken after the tool is known, because finding it may use a number too: the first send lists
    // with 2 and calls with 3, the second calls with 4.
    const qint64 id = state().requestId++;
    co_await post(accessToken, toolsCallMessage(id, tool, text));
}

QCoro::Task<KakaoPlayMcpService::TokenPair> KakaoPlayMcpService::refreshTokens(QString refreshToken)
{
    const Http::Result result = co_await Http::send(refreshRequest(refreshToken));
    requireAnswer(result);
    if (*result.status != 200)
        throw AppError(u"토큰 갱신 실패 (%1)"_s.arg(*result.status));
    const QJsonObject answer = decodeObject(result.body);
    const std::optional<QString> access = tokenValue(answer, u"accessToken"_s);
    if (!access)
        throw AppError(u"갱신된 액세스 토큰이 없습니다."_s);
    // Reached only with a new access token in hand; a failed renewal leaves session and counter
    // untouched. Afterwards the next listing uses id 10 and the call 11.
    forgetSession();
    state().requestId = 10;
    // When the answer brings no new refresh token, the one just used is returned. Storing the pair
    // is up to the caller.
    co_return TokenPair{*access, tokenValue(answer, u"refreshToken"_s).value_or(refreshToken)};
}

QCoro::Task<> KakaoPlayMcpService::deliverNotification(QString text)
{
    const std::optional<MessengerSettings> settings = co_await DbHelper::getMessengerSettings();
    if (!settings || !settings->kakao_play_mcp_notify || settings->kakao_play_mcp_access_token.isEmpty())
        co_return;
    try {
        co_await sendToMyChat(settings->kakao_play_mcp_access_token, text);
        co_return;
    } catch (const AppError& error) {
        // Only an expired token with a refresh token at hand is worth a second try. The test is a
        // plain substring search, so "401" anywhere in the message counts.
        if (!error.message().contains(u"401"_s) || settings->kakao_play_mcp_refresh_token.isEmpty())
            throw;
    }
    // Placed after the handler because C++ does not allow co_await inside a catch block. It is
    // reached only after a failure that passed the test above.
    const TokenPair tokens = co_await refreshTokens(settings->kakao_play_mcp_refresh_token);
    // Read again, so that a save made meanwhile by the settings screen is kept.
    std::optional<MessengerSettings> current = co_await DbHelper::getMessengerSettings();
    // All other fields come from the fresh read, and the first read stands in if the second finds
    // nothing.
    MessengerSettings renewed = current.value_or(*settings);
    renewed.kakao_play_mcp_access_token = tokens.accessToken;
    renewed.kakao_play_mcp_refresh_token = tokens.refreshToken;
    // Saved before the retry, so the new tokens are kept even if the second send fails. That
    // failure is not retried.
    co_await DbHelper::saveMessengerSettings(renewed);
    co_await sendToMyChat(tokens.accessToken, text);
}

QCoro::Task<> KakaoPlayMcpService::sendNotification(QString text)
{
    try {
        co_await deliverNotification(text);
    } catch (...) {
        // Nobody is told: a notice that cannot go out is dropped.
    }
}
