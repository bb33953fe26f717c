#include "ui/settings/ai_provider_catalog.h"

#include "core/endpoints.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace AiProviders {
namespace {
// Every address the guide shows or copies.
namespace Address {
const QString anthropicKeys = u"https://console.anthropic.com/settings/keys"_s;
const QString anthropicHost = u"console.anthropic.com"_s;
const QString openAiKeys = u"https://platform.openai.com/api-keys"_s;
const QString openAiHost = u"platform.openai.com"_s;
const QString geminiKeys = u"https://aistudio.google.com/app/apikey"_s;
const QString ollamaDownload = u"https://ollama.com/download"_s;
const QString lmStudioLocal = u"http://localhost:1234/v1"_s;
const QString togetherApi = u"https://api.together.xyz/v1"_s;
} // namespace Address

const QHash<QString, ProviderGuide>& guides()
{
    static const QHash<QString, ProviderGuide> table = {
        {u"claude"_s,
         {u"가장 높은 품질의 한국어 이해, 복잡한 추론에 강함"_s,
          Address::anthropicKeys,
          {Address::anthropicHost + u" 접속 → 회원가입/로그인"_s, u"Settings → API Keys → Create Key 클릭"_s,
           u"키 이름 입력 후 생성 → sk-ant-… 로 시작하는 키 복사"_s, u"결제 수단 등록 필요 (Plans & Billing)"_s},
          {{u"claude-haiku-4-5"_s, u"$0.80"_s, u"$4.00"_s, u"빠르고 저렴"_s},
           {u"claude-sonnet-4-6"_s, u"$3.00"_s, u"$15.00"_s, u"균형 잡힌 성능"_s},
           {u"claude-opus-5"_s, u"$15.00"_s, u"$75.00"_s, u"최고 성능"_s}},
          u"최소 충전 $5 (약 7,000원) · 무료 크레딧 없음"_s,
          false}},
        {u"openai"_s,
         {u"범용적이고 안정적, GPT-4o 계열로 코드·문서 작업에 강함"_s,
          Address::openAiKeys,
          {Address::openAiHost + u" 접속 → 로그인"_s, u"Dashboard → API keys → Create new secret key"_s,
           u"sk-proj-… 로 시작하는 키 복사 (한 번만 표시되므로 바로 저장)"_s,
           u"결제 수단 등록 (Billing → Add payment method)"_s},
          {{u"gpt-4o-mini"_s, u"$0.15"_s, u"$0.60"_s, u"가성비 최고"_s},
           {u"gpt-4o"_s, u"$2.50"_s, u"$10.00"_s, u"고성능"_s},
           {u"o4-mini"_s, u"$1.10"_s, u"$4.40"_s, u"추론 특화"_s}},
          u"최소 충전 $5 (약 7,000원) · 신규 계정 $5 무료 크레딧 제공 (90일)"_s,
          false}},
        {u"gemini"_s,
         {u"구글의 AI · 무료 티어 제공 · 빠른 응답 속도 · 한국어 양호"_s,
          Address::geminiKeys,
          {Address::geminiKeys + u" 접속 → 구글 로그인"_s, u"Create API key 클릭"_s,
           u"생성된 키 복사 (AIza… 로 시작)"_s, u"무료 티어로 바로 사용 가능 (카드 불필요)"_s},
          {{u"gemini-3.5-flash"_s, u"무료 (분당 10req)"_s, u"무료"_s, u"추천 · 최신"_s},
           {u"gemini-2.5-flash"_s, u"무료 (분당 10req)"_s, u"무료"_s, u"안정"_s},
           {u"gemini-2.0-flash"_s, u"무료 (분당 15req)"_s, u"무료"_s, u"구버전 키 호환"_s}},
          u"무료 사용 가능 (gemini-3.5-flash 기준 분당 10회, 일 1,500회 무료)"_s,
          true}},
        {u"ollama"_s,
         {u"완전 무료 · 인터넷 불필요 · 개인 정보 보호 · PC에서 직접 실행"_s,
          Address::ollamaDownload,
          {Address::ollamaDownload + u" 에서 Windows 설치"_s, u"CMD에서: ollama pull llama3.2  (모델 다운로드)"_s,
           u"CMD에서: ollama serve  (서버 실행)"_s, u"Base URL: "_s + Endpoints::ollamaApi() + u" 로 설정"_s},
          {{u"llama3.2"_s, u"무료"_s, u"무료"_s, u"경량 · 추천"_s},
           {u"mistral"_s, u"무료"_s, u"무료"_s, u"균형"_s},
           {u"qwen2.5:14b"_s, u"무료"_s, u"무료"_s, u"한국어 우수"_s}},
          u"완전 무료 · API Key 불필요 · PC 사양에 따라 속도 차이"_s,
          true}},
        {u"custom"_s,
         {u"OpenAI 호환 API면 모두 연결 가능 (LM Studio, Together AI, Perplexity 등)"_s,
          QString(),
          {u"사용할 서비스에서 API Key 발급"_s, u"Base URL: 서비스의 /chat/completions 직전 경로 입력"_s,
           u"예) LM Studio: "_s + Address::lmStudioLocal, u"예) Together AI: "_s + Address::togetherApi},
          {{u"LM Studio"_s, u"무료"_s, u"무료"_s, u"로컬 · 무료"_s},
           {u"Together AI"_s, u"저렴"_s, u"저렴"_s, u"다양한 모델"_s},
           {u"Perplexity"_s, u"$1+"_s, u"$1+"_s, u"검색 특화"_s}},
          u"제공자마다 다름 · 로컬(LM Studio) 사용 시 완전 무료"_s,
          std::nullopt}},
    };
    return table;
}

} // namespace

const QList<Tile>& tiles()
{
    static const QList<Tile> list = {
        {u"claude"_s, u"Claude (Anthropic)"_s, u"🤖"_s},     {u"openai"_s, u"OpenAI (GPT)"_s, u"🟢"_s},
        {u"gemini"_s, u"Gemini (Google)"_s, u"💎"_s},           {u"ollama"_s, u"Ollama (로컬)"_s, u"🦙"_s},
        {u"custom"_s, u"Custom (OpenAI 호환)"_s, u"⚙️"_s},
    };
    return list;
}

QStringList ids()
{
    QStringList list;
    for (const Tile& t : tiles())
        list.append(t.id);
    return list;
}

QStringList suggestedModels(const QString& provider)
{
    static const QHash<QString, QStringList> table = {
        {u"claude"_s, {u"claude-haiku-4-5"_s, u"claude-sonnet-4-6"_s, u"claude-opus-5"_s}},
        {u"openai"_s, {u"gpt-4o-mini"_s, u"gpt-4o"_s, u"o4-mini"_s}},
        {u"gemini"_s, {u"gemini-flash-latest"_s, u"gemini-3.5-flash"_s, u"gemini-1.5-flash"_s}},
        {u"ollama"_s, {u"llama3.2"_s, u"mistral"_s, u"qwen2.5:14b"_s}},
    };
    return table.value(provider);
}

const ProviderGuide& guide(const QString& provider)
{
    const auto& table = guides();
    const auto it = table.constFind(provider);
    return it != table.cend() ? it.value() : table.find(u"custom"_s).value();
}
} // namespace AiProviders
