// Streams generations of writes into a settings store until it is killed. Every
// generation writes the same number to many keys through one of several paths
// (plain flush, batches with inner flushes, a delete-all, nested batches) and
// prints the number once its commit has returned, so a test that kills this
// process can tell which generations must have survived.
#include "StoreCrashLayout.h"
#include "platform/core/Log.h"
#include "platform/store/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace Engine;

namespace {

void WriteKeys(SettingsStore& store, int generation, std::mt19937& random, bool flushHalfWay) {
    for (int i = 0; i < CrashLayout::KEY_COUNT; ++i) {
        store.SetInt(CrashLayout::Key(i), generation);
        if (flushHalfWay && i == CrashLayout::KEY_COUNT / 2) store.Flush();
    }
    std::uniform_int_distribution<std::size_t> size(CrashLayout::MIN_BLOB, CrashLayout::MAX_BLOB);
    store.SetString(CrashLayout::BLOB_KEY, CrashLayout::Blob(generation, size(random)));
    store.SetInt(CrashLayout::GENERATION_KEY, generation);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STORE_FILE SEED\n", argv[0]);
        return 2;
    }
    Log::SetStderrEnabled(false);
    std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    SettingsStore store(argv[1]);
    int generation = store.GetInt(CrashLayout::GENERATION_KEY, 0);
    for (;;) {
        ++generation;
        bool committed = false;
        switch (random() % 4) {
        case 0:
            WriteKeys(store, generation, random, false);
            store.SetString(CrashLayout::TEXT_KEY, CrashLayout::Text(generation));
            committed = store.Flush();
            break;
        case 1: {
            SettingsStore::Batch batch(store);
            WriteKeys(store, generation, random, true);
            store.SetStringNow(CrashLayout::TEXT_KEY, CrashLayout::Text(generation));
            committed = batch.Commit();
            break;
        }
        case 2: {
            SettingsStore::Batch batch(store);
            store.DeleteAll();
            store.Flush();
            WriteKeys(store, generation, random, false);
            store.SetString(CrashLayout::TEXT_KEY, CrashLayout::Text(generation));
            committed = batch.Commit();
            break;
        }
        default: {
            store.BeginBatch();
            {
                SettingsStore::Batch inner(store);
                WriteKeys(store, generation, random, true);
            }
            store.SetString(CrashLayout::TEXT_KEY, CrashLayout::Text(generation));
            committed = store.CommitBatch();
            break;
        }
        }
        if (!committed) return 1;
        std::printf("%d\n", generation);
        std::fflush(stdout);
    }
}
