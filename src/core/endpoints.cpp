/*
 * Supplies the base addresses of the services, some fixed and some replaceable through an
 * environment variable. A variable is read again on every call and nothing is cached, so a changed
 * environment shows at the next call.
 */
#include "core/endpoints.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace {
QString fromEnv(const char* variable, const QString& fallback)
{
    // Trimming before the test makes a variable that is unset, empty or only blanks fall back to
    // the default.
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? fallback : value;
}
} // namespace

namespace Endpoints {
QString telegramApi()
{
    return fromEnv("QUORVAN_TELEGRAM_API", u"https://api.telegram.org"_s);
}
QString geminiApi()
{
    return fromEnv("QUORVAN_GEMINI_API", u"https://generativelanguage.googleapis.com"_s);
}
QString kakaoApi()
{
    return fromEnv("QUORVAN_KAKAO_API", u"https://kapi.kakao.com"_s);
}
QString kakaoAuth()
{
    return fromEnv("QUORVAN_KAKAO_AUTH", u"https://kauth.kakao.com"_s);
}
QString kakaoHome()
{
    return u"https://developers.kakao.com"_s;
}
QString kakaoChannelCentre()
{
    return u"https://center-pf.kakao.com"_s;
}
QString playMcpUrl()
{
    return fromEnv("QUORVAN_PLAYMCP_URL", u"https://playmcp.kakao.com"_s);
}
QString relayUrl()
{
    return fromEnv("QUORVAN_RELAY_URL", u"https://relay.quorvan.kr"_s);
}
QString anthropicApi()
{
    return u"https://api.anthropic.com"_s;
}
QString openAiApi()
{
    return u"https://api.openai.com"_s;
}
QString ollamaApi()
{
    // Plain HTTP to the machine the program itself runs on.
    return u"http://localhost:11434"_s;
}
} // namespace Endpoints
