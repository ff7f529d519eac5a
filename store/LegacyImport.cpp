#include "store/ClipboardStore.h"

// Import of the older JSON history. (Not written yet: nothing is imported.)

void ClipboardStore::importLegacyHistory()
{
}

void ClipboardStore::removeLegacyBackup()
{
}
