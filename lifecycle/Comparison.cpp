/*
 * Compares the open document with another version. The constructor starts loading that version as
 * its own state. Each frame, Update advances it, and once both workspaces exist it submits a
 * compare Task to a one-thread pool. Poll reports the answer or either side's load error.
 * ChangedAmong filters the changes on the same worker when asked. A reload of the open document
 * replaces the task and hands the old one to the Reaper.
 */
#include "lifecycle/Comparison.h"

#include "concurrency/Reaper.h"
#include "lifecycle/LoadingState.h"

#include <filesystem>

Comparison::Comparison(std::string oldPath, std::string newPath)
    : oldPath(std::move(oldPath)), newPath(std::move(newPath)), newSide(LoadingState::Start(this->newPath))
{}

Comparison::~Comparison()
{
    // Only asks the worker to stop; the waiting happens in Task's destructor, wherever the last
    // reference to the task is dropped.
    if (task)
        task->pool.RequestStop();
}

Comparison::Task::~Task()
{
    // Stop comes before the waits so a running compare or filter pass sees the flag and returns
    // early, instead of blocking here for the whole run.
    pool.RequestStop();
    answer.Wait();
    among.Wait();
}

std::shared_ptr<const ComparedModels> Comparison::Task::Run(std::shared_ptr<const Workspace> oldModel,
                                                            std::shared_ptr<const Workspace> newModel)
{
    return CompareForTree(std::move(oldModel), std::move(newModel), pool.StopFlag());
}

std::shared_ptr<const TreeFilterMatches>
Comparison::Task::Among(std::shared_ptr<const ComparedModels> compared,
                        std::shared_ptr<const TreeFilterMatches> textMatches)
{
    return std::make_shared<const TreeFilterMatches>(
        ChangedRowsAmong(*compared, *textMatches, pool.StopFlag()));
}

std::shared_ptr<const TreeFilterMatches>
Comparison::ChangedAmong(std::shared_ptr<const TreeFilterMatches> textMatches, bool& pending)
{
    pending = false;
    // Poll answers Done only once a task exists, so task is non-null past the check below.
    const Result<std::shared_ptr<const ComparedModels>> compared = Poll();
    if (compared.status != ResultStatus::Done || !compared.GetValue())
        return nullptr;
    // Identity is by pointer: a different matches object restarts the filter pass, while the same
    // one keeps polling the pass already started.
    if (textMatches != task->amongAsked.lock()) {
        task->amongAsked = textMatches;
        task->among = {};
        task->among.Start(task->pool.Submit(&Task::Among, task.get(), compared.GetValue(), textMatches));
    }
    const Result<std::shared_ptr<const TreeFilterMatches>> answer = task->among.Poll();
    if (answer.status == ResultStatus::Done)
        task->amongShown = answer.GetValue();
    pending = answer.status == ResultStatus::Pending;
    return task->amongShown;
}

void Comparison::Update(const State& open, Reaper& reaper)
{
    AdvanceState(newSide, reaper);
    openFailed = open.GetKind() == StateKind::Error;
    std::shared_ptr<const Workspace> oldModel = open.GetWorkspace();
    std::shared_ptr<const Workspace> newModel = newSide->GetWorkspace();
    // Each frame passes the same workspace until the open document reloads, so this returns early
    // unless there is a new version to compare.
    if (!oldModel || !newModel || oldModel == comparedOld)
        return;
    // The open document was loaded again: the last answer places changes on its old nodes.
    if (task) {
        task->pool.RequestStop();
        reaper.Dispose(std::move(task));
    }
    comparedOld = oldModel;
    task = std::make_shared<Task>();
    task->answer.Start(task->pool.Submit(&Task::Run, task.get(), std::move(oldModel), std::move(newModel)));
}

Result<std::shared_ptr<const ComparedModels>> Comparison::Poll()
{
    // Errors are checked before the task, so a failed load reads as an error rather than as
    // pending forever.
    if (openFailed)
        return Result<std::shared_ptr<const ComparedModels>>::Error("the open document did not load");
    if (newSide->GetKind() == StateKind::Error)
        return Result<std::shared_ptr<const ComparedModels>>::Error(newSide->GetErrorMessage());
    if (!task)
        return Result<std::shared_ptr<const ComparedModels>>::Pending();
    return task->answer.Poll();
}

std::string Comparison::NewName() const
{
    return std::filesystem::path(newPath).filename().string();
}

std::string Comparison::Progress() const
{
    const std::string name = NewName();
    switch (newSide->GetKind()) {
        case StateKind::Loading:
            return "Loading " + name + " to compare...";
        case StateKind::Indexing:
            return "Indexing " + name + " to compare...";
        default:
            break;
    }
    // Past loading and indexing of the new side: with no task yet, the open document's workspace
    // is what is missing.
    return task ? "Comparing with " + name + "..." : "Waiting for the open document...";
}
