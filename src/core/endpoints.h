#pragma once

#include <QString>

// Every external address in one place. Each can be pointed elsewhere through an environment
// variable, so tests and local set-ups can use their own servers.
namespace Endpoints {
QString telegramApi(); // QUORVAN_TELEGRAM_API
QString geminiApi();   // QUORVAN_GEMINI_API
QString kakaoApi();    // QUORVAN_KAKAO_API
QString kakaoAuth();   // QUORVAN_KAKAO_AUTH
QString kakaoHome();
QString kakaoChannelCentre();
QString playMcpUrl(); // QUORVAN_PLAYMCP_URL; scheme and host, the services append their paths
QString relayUrl();   // QUORVAN_RELAY_URL
QString anthropicApi();
QString openAiApi();
QString ollamaApi();
} // namespace Endpoints
