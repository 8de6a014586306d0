// The transaction's histories, walked: a run of the upgrade stopped at each
// of its changes (a kill), then one of the things that happen between runs,
// then a mending run stopped at each of its changes (inside its mend
// included), then a last run that is let finish. At rest the invariants of
// docs/architecture.md that the transaction answers for must hold: the
// installation wholly old or wholly new (new, once the last run committed),
// no file lost (the administrator's own files and folder included), and
// each run's outcome true to what it left. UPGRADE_HISTORIES_LONG=1 (as
// scripts/fuzz sets it) walks a larger product.
#include "InstallationFiles.h"
#include "UpgradeTransaction.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <map>
#include <set>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

const char* const install = "/install";

struct Product {
    Files oldFiles, newFiles;   // by name in the installation
};

Product MakeProduct(int names)
{
    Product product;
    for (int i = 0; i < names; ++i) {
        std::string name = i == 0 ? "MailWarden.exe" : "page" + std::to_string(i) + ".html";
        if (i % 3 != 2)   // some names are new to this version
            product.oldFiles[name] = "old " + name;
        product.newFiles[name] = "new " + name + (i % 2 ? " longer" : "");
    }
    return product;
}

void LayOut(MemoryDisk& disk, const Files& installed)
{
    disk.folders.insert(install);
    disk.folders.insert(std::string(install) + "/notes");
    for (const auto& [name, bytes] : adminFiles)
        disk.files[std::string(install) + "/" + name] = bytes;
    for (const auto& [name, bytes] : installed)
        disk.files[std::string(install) + "/" + name] = bytes;
}

// One run: begin (which mends first), stage every file, commit.
UpgradeTransaction::Outcome Run(MemoryDisk& disk, const Files& newFiles)
{
    UpgradeTransaction transaction(disk, install);
    if (!transaction.Begin())
        return UpgradeTransaction::REFUSED;
    for (const auto& [name, bytes] : newFiles) {
        CString path = FileSystem::Child(transaction.NewFilesFolder(), name.c_str());
        if (disk.WriteNewFile(path, bytes.data(), bytes.size())) {
            transaction.Discard();
            return UpgradeTransaction::UNDONE;
        }
    }
    return transaction.Commit();
}

// What happens between the killed run and the mending one.
enum Between { NOTHING, SERVER_FILE_HELD, PRODUCT_REINSTALLED, SECOND_INSTALLER, EVENTS };
const char* const betweenNames[] = {"nothing", "the server's file held by another program",
                                    "the product removed and installed again", "a second installer on the stage"};

// The changes of one run to its end on a fresh installation: at most as
// many as any run of a history makes, give or take a mend.
long ChangesOfARun(const Product& product)
{
    MemoryDisk disk;
    LayOut(disk, product.oldFiles);
    Run(disk, product.newFiles);
    return disk.kill.changes;
}

// What the uninstaller removes (the product's files, not the stage it does
// not know, nor the administrator's), then a fresh setup of the old version.
void Reinstall(MemoryDisk& disk, const Product& product)
{
    for (const auto& [name, bytes] : product.newFiles)
        disk.files.erase(std::string(install) + "/" + name);
    LayOut(disk, product.oldFiles);
}

// Walks every history of a product; returns how many it walked.
long Explore(const Product& product)
{
    long histories = 0;
    const Files oldInstallation = WithAdminFiles(product.oldFiles), newInstallation = WithAdminFiles(product.newFiles);
    // A mend and a whole run: the second run's changes at most.
    const long runChanges = ChangesOfARun(product);
    for (long firstStop = 0; firstStop <= runChanges; ++firstStop) {
        for (int between = NOTHING; between < EVENTS; ++between) {
            for (long secondStop = 0; secondStop <= 2 * runChanges + 1; ++secondStop) {
                std::string history = "first run killed after " + std::to_string(firstStop) + " changes, then " +
                                      betweenNames[between] + ", second run stopped after " +
                                      std::to_string(secondStop) + " changes";
                MemoryDisk disk;
                LayOut(disk, product.oldFiles);
                disk.kill.left = firstStop;
                Run(disk, product.newFiles);
                disk.kill.Revive();

                // Between the runs.
                if (between == SERVER_FILE_HELD)
                    disk.held.insert(std::string(install) + "/MailWarden.exe");
                if (between == PRODUCT_REINSTALLED)
                    Reinstall(disk, product);
                disk.lockHeldElsewhere = between == SECOND_INSTALLER;

                Files before = InstallationFiles(disk, install);
                disk.kill.left = secondStop;
                UpgradeTransaction::Outcome second = Run(disk, product.newFiles);
                bool killed = disk.kill.killed;
                disk.kill.Revive();
                Files after = InstallationFiles(disk, install);
                // A run that ran to its end says what it left.
                if (!killed && second == UpgradeTransaction::COMMITTED)
                    EXPECT_EQ(newInstallation, after) << history << ": committed";
                // Undone: as this run found it once mended, which is the
                // old installation or, after a killed run's commit, the new.
                if (!killed && second == UpgradeTransaction::UNDONE)
                    EXPECT_TRUE(after == oldInstallation || after == newInstallation) << history << ": undone";
                if (!killed && second == UpgradeTransaction::REFUSED)
                    EXPECT_EQ(before, after) << history << ": refused, so nothing changed";

                // The last run, with the neighbours gone, comes to rest:
                // wholly new, or, where the stage belongs to an earlier
                // installation than the one standing, wholly old with the
                // stage left alone; nothing lost either way.
                disk.held.clear();
                disk.lockHeldElsewhere = false;
                UpgradeTransaction::Outcome last = Run(disk, product.newFiles);
                Files rest = InstallationFiles(disk, install);
                if (last == UpgradeTransaction::REFUSED && between == PRODUCT_REINSTALLED)
                    EXPECT_EQ(oldInstallation, rest) << history << ": refused";
                else
                    EXPECT_EQ(UpgradeTransaction::COMMITTED, last) << history;
                if (last == UpgradeTransaction::COMMITTED) {
                    EXPECT_EQ(newInstallation, rest) << history;
                    EXPECT_FALSE(disk.Exists((std::string(install) + "/" + UpgradeTransaction::stageName).c_str()))
                        << history;
                }
                if (testing::Test::HasFailure())
                    return histories;
                ++histories;
            }
        }
    }
    return histories;
}

}

TEST(UpgradeHistories, EveryKillAndNeighbourComesToRestWhollyNewWithNothingLost)
{
    const char* longMode = getenv("UPGRADE_HISTORIES_LONG");
    int names = longMode && *longMode == '1' ? 12 : 4;
    long histories = Explore(MakeProduct(names));
    printf("explored %ld histories of a product of %d names\n", histories, names);
    EXPECT_GT(histories, 100);
}
