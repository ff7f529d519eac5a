#include "store/ClipboardStore.h"

// Text recognition of image entries. (Not written yet: images stay pending.)

void ClipboardStore::readText(const ClipItem&)
{
}

void ClipboardStore::readPendingImages()
{
}
