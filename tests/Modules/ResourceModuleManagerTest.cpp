/*
 * Exercises the module manager from key registration through local and HTTPS installs to applying
 * resources to a project. An install that starts sets the busy flag and returns; its completion
 * runs on the harness's queue, so tests read the outcome after settling that queue or draining it
 * themselves. That outcome comes back through observable status, error, progress and module
 * values. Registered keys live in the shared defaults, and installed files are checked again
 * before they are applied. Applying is immediate and goes through the project's undo history.
 */
#include "Modules/ResourceModuleManager.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>

#include <gtest/gtest.h>

#include "Modules/ModuleStoreHarness.hpp"
#include "support/LoopbackHttpsServer.hpp"
#include "support/PacedHttpsServer.hpp"

namespace kavri::test {
namespace {

// Gives text that decodes to exactly this many bytes, made of one repeated byte. At 32 bytes
// registration accepts it, at 31 or 33 it does not, and equal lengths give equal text.
std::string keyOfLength(std::size_t bytes) {
    const std::vector<std::uint8_t> raw(bytes, 7);
    return base64Encode(raw.data(), raw.size());
}

TEST(ResourceModuleManagerKeys, RegistersWellFormedKeysOnceEachUpToThirtyTwo) {
    ModuleStoreHarness h;
    ResourceModuleManager& m = *h.manager;
    const std::string key = h.key.publicBase64();
    struct Case { std::string name; std::string text; const char* message; };
    // The rows run in order on one manager. A name may not start with a digit or a capital or
    // reach 81 characters, and a blank after the key is refused, not trimmed. The last three rows
    // build on each other: the first registers studio, the second repeats the same pair without
    // complaint, the third offers another key under the taken name.
    for (const Case& c : {Case{"1studio", key, kModuleKeyMessage}, Case{"Studio", key, kModuleKeyMessage},
                          Case{std::string(81, 'a'), key, kModuleKeyMessage}, Case{"studio", key + " ", kModuleKeyMessage},
                          Case{"studio", key + "\n", kModuleKeyMessage}, Case{"studio", keyOfLength(31), kModuleKeyMessage},
                          Case{"studio", keyOfLength(33), kModuleKeyMessage}, Case{"", "", kModuleKeyMessage},
                          Case{"studio", key, ""}, Case{"studio", key, ""},
                          Case{"studio", TestPublisherKey().publicBase64(), kModuleKeyTakenMessage}}) {
        SCOPED_TRACE(c.name + " " + c.text);
        EXPECT_EQ(refusalOf([&] { m.addTrustedKey(c.name, c.text); }), c.message);
    }
    EXPECT_EQ(m.trustedKeys(), (ModuleTrustedKeys{{"studio", h.key.publicBytes()}}));
    EXPECT_FALSE(m.error->has_value()) << "registration sets no texts";

    // studio plus key1 to key31 makes 32. The added ones share the same key text, so one key may
    // stand under several names.
    for (int i = 1; i < 32; ++i) m.addTrustedKey("key" + std::to_string(i), keyOfLength(32));
    EXPECT_EQ(refusalOf([&] { m.addTrustedKey("key32", keyOfLength(32)); }), kModuleKeyCountMessage);
    // Repeating a registered pair works at the limit, so the repeat has to be recognised before
    // the count can refuse it.
    EXPECT_EQ(refusalOf([&] { m.addTrustedKey("studio", key); }), "") << "one of the 32 again with its own text";
}

TEST(ResourceModuleManagerKeys, ReadsStoredValuesOfAnotherShapeAsNoKeys) {
    ModuleStoreHarness h;
    ResourceModuleManager& m = *h.manager;
    h.defaults.setValue(ResourceModuleManager::kTrustKey, Json::array({1, 2}));
    EXPECT_TRUE(m.trustedKeys().empty());
    m.addTrustedKey("studio", h.key.publicBase64());
    EXPECT_EQ(h.defaults.value(ResourceModuleManager::kTrustKey), (Json{{"studio", h.key.publicBase64()}}));

    h.defaults.setValue(ResourceModuleManager::kTrustKey, Json{{"studio", h.key.publicBase64()}, {"other", 5}});
    EXPECT_TRUE(m.trustedKeys().empty()) << "one value that is no text spoils the whole dictionary";

    // One undecodable entry plus 31 good ones fills the 32 places. The limit counts stored
    // entries, not readable keys, so the next registration is refused while trustedKeys() shows
    // 31.
    Json stored{{"broken", "not base64!"}};
    for (int i = 0; i < 31; ++i) stored["key" + std::to_string(i)] = keyOfLength(32);
    h.defaults.setValue(ResourceModuleManager::kTrustKey, stored);
    EXPECT_EQ(m.trustedKeys().size(), 31u) << "an entry that does not decode is invisible";
    EXPECT_EQ(refusalOf([&] { m.addTrustedKey("studio", h.key.publicBase64()); }), kModuleKeyCountMessage) << "but counts";
}

TEST(ResourceModuleManagerInstall, InstallsAPickedFileAndReportsTheOutcome) {
    ModuleStoreHarness h;
    ResourceModuleManager& m = *h.manager;
    m.error = std::string("이전 오류");
    m.install(h.archive("warm", "1.0.0", sampleModuleFiles()).string(), false);
    // The completion waits in the queue until settle(), so busy and the first status can be
    // checked here without a race.
    EXPECT_TRUE(*m.busy);
    EXPECT_EQ(*m.status, "설치 중");
    EXPECT_FALSE(m.error->has_value()) << "an install clears the last error";
    m.install(h.archive("ignored", "1.0.0", sampleModuleFiles()).string(), false);  // ignored while busy
    h.settle();
    EXPECT_FALSE(*m.busy);
    EXPECT_EQ(*m.status, "모듈 warm 설치됨");
    EXPECT_DOUBLE_EQ(*m.progress, 1.0);
    ASSERT_EQ(m.modules->size(), 1u);
    EXPECT_EQ(m.modules->front().manifest.id, "warm");

    m.install(h.archive("warm", "0.9.0", sampleModuleFiles()).string(), false);
    h.settle();
    EXPECT_EQ(*m.status, "설치 실패");
    EXPECT_EQ(*m.error, std::optional<std::string>(kModuleOlderVersionMessage));
    EXPECT_TRUE(std::filesystem::exists(h.files / "warm-1.kavrimodule")) << "a picked file is never touched";

    // The next install waits before extracting until it is cancelled, so the cancel always comes first.
    std::promise<void> reached;
    h.installer.setCheckpointBeforeExtracting([&reached](const dispatch::CancellationToken& token) {
        // A handshake between two threads: reached tells the test that the worker is at the
        // checkpoint, and the worker then sleeps until the token's callback fulfils cancelled. The
        // promise is declared before the registration, so it is destroyed after it and outlives
        // the callback's registration.
        std::promise<void> cancelled;
        dispatch::CancellationRegistration wake = token.onCancel([&cancelled] { cancelled.set_value(); });
        reached.set_value();
        cancelled.get_future().wait();
    });
    m.install(h.archive("other", "1.0.0", sampleModuleFiles()).string(), false);
    reached.get_future().wait();
    m.cancelOperation();
    h.settle();
    // The checkpoint refers to the local reached, whose value can be set just once, so it is taken
    // out before another install could run it. Settling comes first, so no install is inside it.
    h.installer.setCheckpointBeforeExtracting({});
    EXPECT_EQ(*m.status, "중단됨");
    EXPECT_FALSE(m.error->has_value());
    EXPECT_FALSE(*m.busy);

    // A cancel can arrive after the install has already finished: find the first module by its id.
    const auto warm = std::find_if(m.modules->begin(), m.modules->end(), [](const auto& x) { return x.manifest.id == "warm"; });
    ASSERT_NE(warm, m.modules->end());
    m.remove(*warm);
    h.settle();
    EXPECT_EQ(*m.status, "삭제됨");
    EXPECT_TRUE(std::none_of(m.modules->begin(), m.modules->end(), [](const auto& x) { return x.manifest.id == "warm"; }));
}

TEST(ResourceModuleManagerInstall, ACancelThatArrivesAfterTheInstallFinishedReportsTheModuleInstalled) {
    ModuleStoreHarness h;
    ResourceModuleManager& m = *h.manager;
    // The last progress report comes after the module was moved into place and before the
    // completion: a cancel made while it is handled always comes too late.
    bool cancelled = false;
    Connection late = m.progress.subscribe([&](double p) {
        if (p < 1.0 || cancelled) return;
        cancelled = true;
        ASSERT_TRUE(*m.busy) << "the completion has not run yet";
        m.cancelOperation();
    });
    m.install(h.archive("late", "1.0.0", sampleModuleFiles()).string(), false);
    h.settle();
    // Without this check the test would pass even if the final report did not reach the handler,
    // because a plain install ends with the same status.
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(*m.status, "모듈 late 설치됨");
    EXPECT_FALSE(m.error->has_value());
    EXPECT_FALSE(*m.busy);
    ASSERT_EQ(m.modules->size(), 1u);
    EXPECT_EQ(m.modules->front().manifest.id, "late");
}

TEST(ResourceModuleManagerInstall, DownloadsOnlyWithARegisteredKeyAndDeletesTheDownload) {
    ModuleStoreHarness h;
    testing::Certificates certs;
    ASSERT_TRUE(certs.made);
    const auto files = sampleModuleFiles();
    ResourceModuleManifest manifest = manifestFor("remote", "1.0.0", files);
    manifest.name = "원격 모듈";
    const std::string text = manifestText(manifest);
    const std::string archive = moduleArchive(text, files, h.key.signatureJson("studio", text));
    testing::LoopbackServer server(certs, "server.pem", "server.key", "m/remote.kavrimodule",
                                   "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(archive.size()) + "\r\n\r\n" + archive);
    ASSERT_GT(server.port(), 0);
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // A separate manager, because the download must trust the test certificates. It shares the
    // harness's installer and defaults, so the key registered below lands in the same store.
    ResourceModuleManager manager(h.installer, h.defaults, ModuleDownloadOptions{certs.path("ca.pem")});

    // Without a registered key the call is refused on the spot: the error is set when install()
    // returns and the manager is not busy, so there is nothing to settle.
    manager.install("https://" + host + "/m/remote.kavrimodule", true);
    EXPECT_EQ(*manager.error, std::optional<std::string>(kModuleNoKeysMessage));
    EXPECT_FALSE(*manager.busy) << "nothing started";

    manager.addTrustedKey("studio", h.key.publicBase64());
    std::vector<double> progress;
    Connection watch = manager.progress.subscribe([&](double p) { progress.push_back(p); });
    manager.install("https://" + host + "/m/remote.kavrimodule", true);
    EXPECT_EQ(*manager.status, "다운로드 중");
    // busy is cleared by work run from the queue, so the loop has to both wait for work and run
    // it. A wait that brings none ends the test instead of spinning on.
    while (*manager.busy) {
        ASSERT_TRUE(h.queue->waitForWork()) << "the download never ended";
        h.queue->runUntilIdle();
    }
    EXPECT_EQ(*manager.status, "원격 모듈 설치됨");
    EXPECT_FALSE(manager.error->has_value());
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](double p) { return p > 0 && p <= 0.4; }))
        << "the download takes the first 0.4";
    EXPECT_TRUE(std::filesystem::is_empty(h.folders.folders().temporary)) << "the downloaded archive is deleted";
}

// A loopback port that nothing listens on: a connection to it is refused.
int closedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one;
    // getsockname then reads back which. No listen() follows, so connections meet a refusal.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A failed download says why after the sentence of the failed download, so that a certificate
// no one vouches for, a server that never answers and a refused connection read apart.
TEST(ResourceModuleManagerInstall, SaysWhyADownloadFailed) {
    ModuleStoreHarness h;
    testing::Certificates certs;
    ASSERT_TRUE(certs.made);
    testing::LoopbackServer stranger(certs, "stranger.pem", "stranger.key", "m/x.kavrimodule", "HTTP/1.0 200 OK\r\n\r\nzip");
    ASSERT_GT(stranger.port(), 0);
    testing::PacedHttpsServer silent(certs.path("server.pem"), certs.path("server.key"), {"HTTP/1.0 200 OK\r\n\r\nzip"});
    ASSERT_GT(silent.port(), 0);
    const int closed = closedLoopbackPort();
    ASSERT_GT(closed, 0);
    // Each look at this clock finds a minute gone, so a server that stays silent runs past the
    // idle limit at once.
    auto minutesPass = [seconds = 0.0]() mutable { return seconds += 61; };
    // The clock reaches the download through the manager's options. The one made above returns 61,
    // then 122, so two successive looks lie 61 seconds apart without real waiting.
    struct Case { const char* why; int port; std::function<double()> clock; const char* reason; };
    for (const Case& c : {Case{"a certificate no one vouches for", stranger.port(), {}, "서버 인증서를 신뢰할 수 없습니다."},
                          Case{"a server that never answers", silent.port(), minutesPass, "서버의 응답 시간이 초과되었습니다."},
                          Case{"a refused connection", closed, {}, "서버가 연결을 거부했습니다."}}) {
        SCOPED_TRACE(c.why);
        // Each row gets a new manager, so error and status start fresh and the row's clock
        // applies. The defaults carry over, so from the second row on, registering studio repeats
        // a stored pair, which is accepted.
        h.manager = std::make_unique<ResourceModuleManager>(h.installer, h.defaults, ModuleDownloadOptions{certs.path("ca.pem"), c.clock});
        h.manager->addTrustedKey("studio", h.key.publicBase64());
        h.manager->install("https://127.0.0.1:" + std::to_string(c.port) + "/m/x.kavrimodule", true);
        h.settle();
        EXPECT_EQ(*h.manager->error, std::optional<std::string>(std::string(kModuleDownloadFailedMessage) + " " + c.reason));
        EXPECT_EQ(*h.manager->status, "설치 실패");
        EXPECT_TRUE(std::filesystem::is_empty(h.folders.folders().temporary)) << "nothing of the download is left";
    }
}

TEST(ResourceModuleManagerApply, EnablesEachKindOnlyWhereItCanAct) {
    ModuleStoreHarness h;
    const InstalledResourceModule module = h.installed("all", sampleModuleFiles(), {Workspace::video, Workspace::image, Workspace::audio});
    const InstalledResourceModule videoOnly = h.installed("video-only", sampleModuleFiles(), {Workspace::video});
    const auto& r = module.manifest.resources;  // colour preset, audio preset, LUT, image
    // enabled follows the order of the resources above. In these rows an image needs no selection
    // but is off in audio; a colour preset or LUT needs a selected layer or picture clip; an audio
    // preset needs a clip with sound, be it linked to a picture or the sound file's own.
    struct Case { const char* why; Workspace workspace; int selection; std::array<bool, 4> enabled; };
    // selection: 0 nothing, 1 the layer, 2 the linked video clip, 3 the sound file's clip
    for (const Case& c : {Case{"image, no layer", Workspace::image, 0, {false, false, false, true}},
                          Case{"image, a layer", Workspace::image, 1, {true, false, true, true}},
                          Case{"video, nothing", Workspace::video, 0, {false, false, false, true}},
                          Case{"video, the linked clip", Workspace::video, 2, {true, true, true, true}},
                          Case{"audio, the sound clip", Workspace::audio, 3, {false, true, false, false}}}) {
        SCOPED_TRACE(c.why);
        h.openProject(c.workspace);
        const StudioProject& p = *h.store->project;
        h.store->selectedLayer = std::nullopt;
        h.store->selectedClip = std::nullopt;
        if (c.selection == 1) h.store->selectedLayer = p.layers[0].id;
        if (c.selection == 2) h.store->selectedClip = p.clips[0].id;
        if (c.selection == 3) h.store->selectedClip = p.clips[2].id;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(h.manager->canApply(r[i], module, *h.store), c.enabled[i]) << r[i].name;
    }
    h.openProject(Workspace::motion);
    // A clip is selected, so the refusal below can be traced to the workspace and not to an empty
    // selection.
    h.store->selectedClip = h.store->project->clips[0].id;
    EXPECT_FALSE(h.manager->canApply(r[0], videoOnly, *h.store)) << "a module for video only does not serve motion";
    h.store->isBusy = true;
    EXPECT_FALSE(h.manager->canApply(r[3], module, *h.store)) << "nothing while the store is busy";
}

TEST(ResourceModuleManagerApply, AppliesPresetsAndLUTsAsOneUndoStepEach) {
    ModuleStoreHarness h;
    const InstalledResourceModule module = h.installed("looks");
    const auto& r = module.manifest.resources;
    h.openProject(Workspace::image);
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    const Adjustments before = s.project->layers[0].adjustments;

    h.manager->apply(r[0], module, s);
    EXPECT_EQ(s.project->layers[0].adjustments.exposure, 0.5);
    h.manager->apply(r[2], module, s);
    const auto lut = s.project->layers[0].adjustments.lutPath;
    ASSERT_TRUE(lut.has_value());
    const std::filesystem::path cached(lut->str());
    // The cache sits beside the modules root, not in it, and names files by content digest. So a
    // LUT path in a project survives removal of its module, and equal LUTs share one file.
    EXPECT_EQ(cached.parent_path(), h.installer.root().parent_path() / "Module Resource Cache");
    EXPECT_EQ(cached.filename().string(), r[2].sha256 + ".cube");
    EXPECT_EQ(s.project->layers[0].adjustments.exposure, 0.5) << "a LUT changes nothing else";
    EXPECT_FALSE(h.manager->error->has_value());
    // Two applies need two undos: the first takes back just the LUT, the second the preset, ending
    // at the saved adjustments.
    s.applyUndoRedo(false);
    EXPECT_FALSE(s.project->layers[0].adjustments.lutPath.has_value());
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->layers[0].adjustments, before);

    // The same LUT in another module shares the cached file; a file altered on disk is refused.
    const InstalledResourceModule twin = h.installed("twin");
    EXPECT_EQ(h.manager->cachedResourceURL(twin.manifest.resources[2], twin), cached);
    testing::TemporaryFolder scratch;
    // copy_file without options fails on an existing target, so the old file goes first. The added
    // line is a comment in the cube format, so the text is still a usable LUT and its changed
    // digest gives it away.
    std::filesystem::remove(cached);
    std::filesystem::copy_file(scratch.write("x.cube", identityCube() + "# changed\n"), cached);
    h.manager->apply(r[2], module, s);
    EXPECT_EQ(*h.manager->error, std::optional<std::string>(kModuleArchiveMessage));

    // A preset changed inside the installed module since installation is refused too.
    h.manager->error = std::nullopt;
    // The error was reset because the same message is expected again and a leftover would hide a
    // missing refusal. The swapped-in preset is well formed, with 0.25 where the installed one had
    // 0.5; it is refused because its bytes no longer match the manifest.
    std::filesystem::remove(module.folder / r[0].path);
    std::filesystem::copy_file(scratch.write("p.json", colorPresetJson(0.25)), module.folder / r[0].path);
    h.manager->apply(r[0], module, s);
    EXPECT_EQ(*h.manager->error, std::optional<std::string>(kModuleArchiveMessage));

    // Removing the module keeps the cached copies the project uses.
    h.manager->remove(twin);
    h.settle();
    EXPECT_TRUE(std::filesystem::exists(cached));
}

TEST(ResourceModuleManagerApply, WritesAnAudioPresetToTheLinkedAudioClip) {
    ModuleStoreHarness h;
    const InstalledResourceModule module = h.installed("sounds");
    h.openProject(Workspace::video);
    StudioStore& s = *h.store;
    // Clip 0 is the picture and clip 1 its linked sound. The preset follows the link, so the
    // selected clip itself stays unchanged.
    s.selectedClip = s.project->clips[0].id;
    h.manager->apply(module.manifest.resources[1], module, s);
    EXPECT_FALSE(h.manager->error->has_value());
    EXPECT_FALSE(s.project->clips[0].audioEffects.has_value()) << "not the picture";
    ASSERT_TRUE(s.project->clips[1].audioEffects.has_value());
    EXPECT_EQ(s.project->clips[1].audioEffects->reverbMix, 20);
    s.applyUndoRedo(false);
    EXPECT_FALSE(s.project->clips[1].audioEffects.has_value());
}

}  // namespace
}  // namespace kavri::test
