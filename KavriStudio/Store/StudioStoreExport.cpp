/*
 * Turns the chosen export settings into files on disk, along three routes: a single destination, a
 * list of jobs sorted into subfolders, or one file for each photo layer. Each route settles its
 * checks and panels first, then passes a work closure and a completion closure to startExportRun,
 * which raises the busy flags and launches the task. The work closures own copies of what they
 * render and share the image engine, while progress and status text go back to the store as posts
 * to the main queue. Runs over several files gather failures as lines of text in an
 * ExportRunSummary, so one bad file does not end the run.
 */
#include "Captions/LocalCaptionASRRunner.hpp"
#include "Export/ConfiguredExport.hpp"
#include "Export/ExportFiles.hpp"
#include "Model/ProjectDocument.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

// Goes byte by byte. The cast to unsigned char is required because std::toupper is undefined for
// negative values other than EOF, which a plain char above 127 can be.
std::string upperCased(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string formatName(ImageExportFormat format) { return upperCased(std::string(toString(format))); }

// Writes one job's file at `destination` (the writers move it in only under a free name); returns
// why automatic masks went out empty, if they did.
std::optional<std::string> writeJob(StoreImageEngine& images, const ExportAllJob& job, const std::filesystem::path& destination,
                                    const std::function<void(double)>& progress, const dispatch::CancellationToken& token) {
    // The photo writer receives neither the progress callback nor the token, so a photo job cannot
    // stop halfway. The caller therefore looks at the token again once this returns.
    if (job.kind == ExportAllJob::Kind::image) {
        images.exportPhoto(job.project, destination, job.image);
        return std::nullopt;
    }
    return exportConfigured(job.project, destination, job.video, defaultContainer(job.video.codec), progress, token);
}

// Uses the overload that reports through an error code, so a file that is missing or cannot be
// removed raises nothing. In exportTo an exception here would take the place of the Cancelled
// thrown right after it.
void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The break goes in front of a line and only once there is text, so two lines "a" and "b" give
// "a", a break and "b", with no break at either end.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Export work runs off the main thread and may outlive the store: it reaches the store only
// through posts that look for it first.
using StoreLife = std::weak_ptr<StudioStore*>;

// The weak pointer is locked inside the posted block, not at the call. An update whose store has
// gone by the time the main queue reaches it is simply dropped.
void postProgress(const StoreLife& life, double fraction) {
    dispatch::MainQueue::shared()->post([life, fraction] {
        if (auto store = life.lock()) (*store)->progress = fraction;
    });
}

// The text is moved into the posted block, which may run after the caller's own string has been
// destroyed.
void postStatus(const StoreLife& life, std::string text) {
    dispatch::MainQueue::shared()->post([life, text = std::move(text)] {
        if (auto store = life.lock()) (*store)->status = text;
    });
}

}  // namespace

// Common launcher of the three routes. It does not test for a running job itself, so each route
// calls mayStartHeavyJob before coming here.
void StudioStore::startExportRun(std::function<ExportRunSummary(const dispatch::CancellationToken&)> work,
                                 std::function<void(dispatch::Outcome<ExportRunSummary>)> finished, bool cancellable) {
    // Shared by the store through exportTask, by the work closure and by the forwarding callback,
    // so it lives as long as the last of them. A run that is not cancellable does not put it in
    // exportTask, which leaves only the task's own cancellation to trigger it.
    auto cancel = std::make_shared<dispatch::CancellationSource>();
    if (cancellable) {
        exportTask = cancel;
        exportInProgress = true;
    }
    // Raised before the task is launched, so that importMedia, which refuses to start while this
    // is set, cannot slip in between.
    isBusy = true;
    progress = 0.0;
    exportWork_ = dispatch::Task<ExportRunSummary>::run(
        [cancel, work = std::move(work)](const dispatch::CancellationToken& task) {
            // No export runs beside a local speech worker, even one left from an earlier run.
            LocalCaptionASRRunner::ensureNoRunningWorker(LocalCaptionASRRunner::workerLockFile());
            // Either the window's cancel control or the store's going away stops the run.
            dispatch::CancellationRegistration forward = task.onCancel([cancel] { cancel->cancel(); });
            // The work sees only this source's token, which also fires when the task is cancelled,
            // so it has one thing to poll.
            return work(cancel->token());
        },
        [this, cancellable, finished = std::move(finished)](dispatch::Outcome<ExportRunSummary> outcome) {
            // Runs before the flags drop, so the final status, error and reveal are handled while
            // the store still counts as busy.
            finished(std::move(outcome));
            isBusy = false;
            // Undoes just what this run set: a run that is not cancellable left these two fields
            // alone at the start and does so here too.
            if (cancellable) {
                exportInProgress = false;
                exportTask.reset();
            }
        });
}

// "<prefix>N개 완료" with one line of `error` per failed file, or the failure of the run itself.
void StudioStore::showRunSummary(const dispatch::Outcome<ExportRunSummary>& outcome, const std::string& prefix) {
    // No value can mean an error or a cancellation, and only an error has something to hand to
    // showFailure.
    if (!outcome.hasValue()) {
        status = std::string("내보내기 실패");
        if (outcome.hasError()) showFailure(outcome.error());
        return;
    }
    const ExportRunSummary& summary = outcome.value();
    // With the prefix "일괄 내보내기 " and three written files this reads "일괄 내보내기 3개 완료".
    status = prefix + std::to_string(summary.completed) + "개 완료";
    // Assigned only when there are lines to show, so a run without failures leaves an earlier
    // message in place.
    if (!summary.failures.empty()) error = joinedLines(summary.failures);
}

// The same settings window serves single and batch export, and batchExportRequested decides which
// one continues. The batch route needs only the image half of the settings.
void StudioStore::chooseExportDestination(const ExportSettings& settings) {
    showingExportSettings = false;
    if (batchExportRequested) {
        chooseBatchExportDestination(settings.image);
        return;
    }
    // The workspace decides, not the settings: a timeline takes its extension from the video
    // codec, anything else from the image format. exportTo applies the same test to pick the
    // writer, so extension and content agree.
    const bool timeline = usesTimeline(project->workspace);
    const std::string extension = timeline ? fileExtension(settings.video.codec) : fileExtension(settings.image.format);
    std::optional<std::filesystem::path> url = services_.interface->runSavePanel(
        SavePanelOptions{{extension}, false, fileNameWithinLimit(project->name, "." + extension),
                         exportPanelFolder(*saveURL, AppFolders::current())});
    if (url) exportTo(*url, settings);
}

void StudioStore::exportTo(const std::filesystem::path& destination, const ExportSettings& settings) {
    if (!mayStartHeavyJob()) return;
    // The export renders this snapshot, so edits made while it runs do not reach the file.
    StudioProject exported = renderableProject(false);
    try {
        // Checked before startExportRun, so a refused destination is reported without the busy
        // flags ever being raised.
        ProjectDocument::checkSaveDestination(destination.string(), exported);
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    status = std::string("내보내는 중…");
    const bool timeline = usesTimeline(exported.workspace);
    std::shared_ptr<StoreImageEngine> images = services_.imageEngine;
    StoreLife life = life_;
    // Why automatic masks went out empty, filled in by the export's thread before it finishes.
    auto leftOut = std::make_shared<std::optional<std::string>>();
    startExportRun(
        [life, images, timeline, exported = std::move(exported), destination, settings,
         leftOut](const dispatch::CancellationToken& token) {
            if (timeline) {
                *leftOut = exportConfigured(exported, destination, settings.video, defaultContainer(settings.video.codec),
                                            [life](double f) { postProgress(life, f); }, token);
            } else {
                // Reports no progress along the way: the bar stays at 0 until the completion sets
                // it to 1.
                images->exportPhoto(exported, destination, settings.image);
                // A photo render is not interrupted; one finished after a cancel is not kept.
                if (token.isCancelled()) {
                    removeQuietly(destination);
                    // Ends the work with a cancellation instead of a summary, so the completion
                    // reports it as cancelled and does not reveal a file that has just been
                    // removed.
                    throw dispatch::Cancelled();
                }
            }
            return ExportRunSummary{1, {}, false};
        },
        [this, destination, leftOut](dispatch::Outcome<ExportRunSummary> outcome) {
            // Tested first, so that a cancelled export resets the progress and shows no failure
            // message.
            if (outcome.isCancelled()) {
                status = std::string("내보내기 취소됨");
                progress = 0.0;
            } else if (outcome.hasError()) {
                showFailure(outcome.error());
                status = std::string("내보내기 실패");
            } else {
                // An export that succeeded can still carry a note about masks, which is appended
                // after the file name. Reading it here needs no lock, because the work has
                // finished by now.
                status = "내보내기 완료 · " + destination.filename().string() + (*leftOut ? " · " + **leftOut : std::string());
                progress = 1.0;
                services_.interface->revealInFileManager(destination);
            }
        },
        true);
}

void StudioStore::chooseExportAllDestination(const ExportSettings& settings, ExportAllGrouping grouping) {
    showingExportSettings = false;
    if (!mayStartHeavyJob()) return;
    // Built before the panel opens, because its message states how many files will be written and
    // an empty list should end with an error, not a folder question.
    std::vector<ExportAllJob> jobs = ExportAllJob::makeJobs(*project, grouping, settings);
    if (jobs.empty()) {
        error = std::string("내보낼 항목이 없습니다.");
        return;
    }
    OpenPanelOptions panel = makeOpenPanel({.choosesFolders = true});
    panel.message = std::to_string(jobs.size()) + "개를 영상 · 오디오 · 사진 폴더로 나눠 저장합니다. 기존 파일은 덮어쓰지 않습니다.";
    const std::vector<std::filesystem::path> chosen = services_.interface->runOpenPanel(panel);
    if (!chosen.empty()) exportAll(std::move(jobs), chosen.front());
}

void StudioStore::exportAll(std::vector<ExportAllJob> jobs, const std::filesystem::path& folder) {
    // Repeats the check made before the panel, since other work may have begun while it was open.
    if (!mayStartHeavyJob() || jobs.empty()) return;
    status = std::string("전체 내보내는 중…");
    std::shared_ptr<StoreImageEngine> images = services_.imageEngine;
    StoreLife life = life_;
    startExportRun(
        [life, images, jobs = std::move(jobs), folder](const dispatch::CancellationToken& token) {
            ExportRunSummary summary;
            const double n = static_cast<double>(jobs.size());
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                // Looked at before each file, so a cancel that arrives between two jobs starts
                // nothing more.
                if (token.isCancelled()) break;
                const ExportAllJob& job = jobs[i];
                std::optional<std::filesystem::path> destination;
                // The try block covers a single job, including its folder and destination check. A
                // failure becomes one line of the summary and the loop goes on with the next job.
                try {
                    const std::filesystem::path subfolder = folder / exportAllSubfolder(job.kind);
                    std::filesystem::create_directories(subfolder);
                    // Worked out just before the write, when the files of earlier jobs in this run
                    // are already in the folder.
                    destination = ExportAllJob::outputURL(subfolder, job.name, job.fileExtension());
                    ProjectDocument::checkSaveDestination(destination->string(), job.project);
                    postStatus(life, "전체 내보내는 중 · " + std::to_string(i + 1) + "/" + std::to_string(jobs.size()) + " · " + job.name);
                    // A job's own fraction is scaled into the whole run: the third of four jobs,
                    // half done, reports (2 + 0.5) / 4 = 0.625.
                    const std::optional<std::string> leftOut =
                        writeJob(*images, job, *destination, [life, i, n](double f) { postProgress(life, (double(i) + f) / n); }, token);
                    // A photo that was finished after the cancel is deleted and not counted, which
                    // keeps the total equal to the files left in place.
                    if (token.isCancelled()) {
                        removeQuietly(*destination);
                        break;
                    }
                    ++summary.completed;
                    // The job still counts as completed, so the two figures can overlap: three
                    // written files, one with empty masks, give 3 completed and one line.
                    if (leftOut) summary.failures.push_back(job.name + ": " + *leftOut);
                } catch (const dispatch::Cancelled&) {
                    break;
                } catch (...) {
                    // An ordinary error that surfaces once a cancel is pending ends the run
                    // without being listed as a failure.
                    if (token.isCancelled()) break;
                    summary.failures.push_back(job.name + ": " + userFacingMessage(std::current_exception(), "export"));
                }
                // Reached after a failed job as well, so the bar keeps moving and ends at 1 when
                // the last job has been tried.
                postProgress(life, (double(i) + 1) / n);
            }
            // Cancellation is returned as a flag, not thrown, so that the count of finished files
            // survives and the status can say "내보내기 취소됨 · 2개 완료".
            summary.cancelled = token.isCancelled();
            return summary;
        },
        [this, folder](dispatch::Outcome<ExportRunSummary> outcome) {
            const bool cancelled = outcome.hasValue() && outcome.value().cancelled;
            showRunSummary(outcome, cancelled ? "내보내기 취소됨 · " : "전체 내보내기 ");
            // The folder is shown only if at least one file was written, even when the run was
            // cancelled afterwards.
            if (outcome.hasValue() && outcome.value().completed > 0) services_.interface->revealInFileManager(folder);
        },
        true);
}

void StudioStore::chooseBatchExportDestination(const ImageExportSettings& settings) {
    if (!mayStartHeavyJob()) return;
    OpenPanelOptions panel = makeOpenPanel({.choosesFolders = true});
    panel.message = "사진별 " + formatName(settings.format) + "를 저장할 폴더를 선택하세요. 기존 파일은 덮어쓰지 않습니다.";
    const std::vector<std::filesystem::path> chosen = services_.interface->runOpenPanel(panel);
    if (chosen.empty()) return;
    const std::filesystem::path folder = chosen.front();
    status = std::string("사진 일괄 내보내는 중…");
    std::shared_ptr<StoreImageEngine> images = services_.imageEngine;
    // photoLayerJob takes the full settings, so the image half is filled in and the video half
    // keeps its defaults.
    ExportSettings exportSettings;
    exportSettings.image = settings;
    StoreLife life = life_;
    // Started as not cancellable, and the work ignores its token: once begun, the batch goes
    // through all the layers.
    startExportRun(
        [life, images, photos = *project, folder, exportSettings](const dispatch::CancellationToken&) {
            ExportRunSummary summary;
            const double n = static_cast<double>(std::max<std::size_t>(photos.layers.size(), 1));
            for (std::size_t i = 0; i < photos.layers.size(); ++i) {
                const ImageLayer& layer = photos.layers[i];
                std::optional<ExportAllJob> job = ExportAllJob::photoLayerJob(photos, layer, exportSettings);
                // A layer that yields no job is passed over without a failure line or a progress
                // post. Progress counts layers, not jobs, so with the second of four passed over
                // it goes from 0.25 straight to 0.75.
                if (!job) continue;
                try {
                    const std::filesystem::path destination = ExportAllJob::outputURL(folder, job->name, job->fileExtension());
                    images->exportPhoto(job->project, destination, job->image);
                    ++summary.completed;
                } catch (...) {
                    // The line starts with the layer's name, so the user can find the photo in the
                    // layer list.
                    summary.failures.push_back(std::string(layer.name) + ": " + userFacingMessage(std::current_exception(), "export"));
                }
                postProgress(life, (double(i) + 1) / n);
            }
            return summary;
        },
        [this, folder](dispatch::Outcome<ExportRunSummary> outcome) {
            showRunSummary(outcome, "일괄 내보내기 ");
            if (outcome.hasValue()) services_.interface->revealInFileManager(folder);
        },
        false);
}

}  // namespace kavri
