#include "StandinClient.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

using TestSupport::waitUntil;

namespace {

TEST(StandinScenario, MembersAreCheckedSoThatTyposFailLoudly)
{
    QString error;
    EXPECT_TRUE(Scenario::fromJson("{}", &error)) << error.toStdString();
    const auto keyed = Scenario::fromJson(R"({"apiKey":"sk-k","chat":{"answers":{" 问 ":"答"}}})", &error);
    ASSERT_TRUE(keyed) << error.toStdString();
    EXPECT_EQ(keyed->apiKey, QStringLiteral("sk-k"));
    EXPECT_EQ(keyed->chat.answerFor(QStringLiteral("问")), QStringLiteral("答"));
    const QList<std::pair<QByteArray, QString>> bad{
        {R"({"recognition":{"sentence":["x"]}})", QStringLiteral("unknown member \"sentence\" in recognition")},
        {R"({"chat":{"chunkDelayMs":-1}})", QStringLiteral("chat.chunkDelayMs must be a whole number of at least 0")},
        {R"({"chat":{"fault":{"type":"explode"}}})", QStringLiteral("chat.fault must be")},
        {R"({"synthesis":{"chunkBytes":0}})", QStringLiteral("synthesis.chunkBytes must be at least 1")},
        {R"({"synthesis":{"toneHz":{"第一句":"high"}}})", QStringLiteral("synthesis.toneHz must be an object of text")},
        {R"({"synthesis":{"delayMs":{"第一句":-5}}})", QStringLiteral("synthesis.delayMs must be an object of text")},
        {R"({"vision":[]})", QStringLiteral("vision must be an object")},
        {R"({"apikey":"x"})", QStringLiteral("unknown member \"apikey\" in the scenario")},
        {R"([1])", QStringLiteral("the scenario is not a JSON object")},
    };
    for (const auto &[json, expected] : bad) {
        EXPECT_FALSE(Scenario::fromJson(json, &error)) << json.constData();
        EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
    }
}

class StandinControl : public StandinFixture
{
protected:
    QByteArray control(const QByteArray &method, const QString &path, const QByteArray &body = {}, int *status = nullptr)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(path)));
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        waitUntil([&] { return reply->isFinished(); });
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }

    QNetworkAccessManager manager;
};

TEST_F(StandinControl, TheScenarioCanBeReplacedWhileRunningAndABadOneChangesNothing)
{
    int status = 0;
    control("PUT", QStringLiteral("/standin/scenario"), R"({"vision":{"reply":"新的回复"}})", &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(server.scenario().vision.reply, QStringLiteral("新的回复"));

    const QByteArray answer = control("PUT", QStringLiteral("/standin/scenario"), R"({"vision":{"reply":3}})", &status);
    EXPECT_EQ(status, 400);
    EXPECT_TRUE(answer.contains("vision.reply must be a string"));
    EXPECT_EQ(server.scenario().vision.reply, QStringLiteral("新的回复"));
}

TEST_F(StandinControl, RecordsCanBeReadAsJsonLinesAndCleared)
{
    postChat(server, "{}", QStringLiteral("sk-wrong"));
    const QByteArray lines = control("GET", QStringLiteral("/standin/records"));
    const QList<QByteArray> entries = lines.trimmed().split('\n');
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(entries[0])[QStringLiteral("kind")].toString(), QStringLiteral("http-request"));
    EXPECT_EQ(QJsonDocument::fromJson(entries[1])[QStringLiteral("status")].toInt(), 401);

    EXPECT_EQ(control("DELETE", QStringLiteral("/standin/records")), QByteArray("{\"cleared\":2}"));
    EXPECT_TRUE(server.recorder().records().isEmpty());
}

TEST(StandinProgram, ListensOnAFreePortRecordsToAFileAndRefusesABadScenario)
{
    QTemporaryDir dir;
    const QString binary = QStringLiteral(QUILLWREN_STANDIN_BINARY);
    QFile scenario(dir.filePath(QStringLiteral("scenario.json")));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"chat":{"defaultAnswer":"来自文件的回答","chunkChars":100}})");
    scenario.close();

    QProcess process;
    process.start(binary, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--scenario"), scenario.fileName(),
                           QStringLiteral("--record"), dir.filePath(QStringLiteral("records.jsonl")),
                           QStringLiteral("--key"), QStringLiteral("sk-from-command-line")});
    ASSERT_TRUE(process.waitForReadyRead(5000));
    const QString banner = QString::fromUtf8(process.readLine());
    ASSERT_TRUE(banner.startsWith(QStringLiteral("quillwren-standin listening on 127.0.0.1:"))) << banner.toStdString();
    const quint16 port = banner.section(QLatin1Char(':'), -1).trimmed().toUShort();
    ASSERT_GT(port, 0);

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/any/base/chat/completions").arg(port)));
    request.setRawHeader("Authorization", "Bearer sk-from-command-line");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = manager.post(
        request, R"({"model":"qwen-plus","messages":[{"role":"user","content":"hi"}],"stream":true})");
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    const QByteArray answer = reply->readAll();
    EXPECT_TRUE(answer.contains("来自文件的回答")) << answer.toStdString() << reply->errorString().toStdString();
    process.terminate();
    process.waitForFinished();

    QFile records(dir.filePath(QStringLiteral("records.jsonl")));
    ASSERT_TRUE(records.open(QIODevice::ReadOnly));
    EXPECT_TRUE(records.readAll().contains("\"path\":\"/any/base/chat/completions\""));

    scenario.open(QIODevice::WriteOnly | QIODevice::Truncate);
    scenario.write(R"({"chat":{"answer":"typo"}})");
    scenario.close();
    QProcess bad;
    bad.start(binary, {QStringLiteral("--scenario"), scenario.fileName()});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("unknown member \"answer\" in chat"));
}

} // namespace
