#ifndef TARVEL_MODEL_H
#define TARVEL_MODEL_H

// The whole public interface of the library.

#include <TarvelModel/QelResult.h>

// Platform layer
#include <TarvelModel/QelMemory.h>
#include <TarvelModel/QelChar.h>
#include <TarvelModel/QelUnicodeChar.h>
#include <TarvelModel/QelString.h>
#include <TarvelModel/QelUnicodeString.h>
#include <TarvelModel/QelTime.h>
#include <TarvelModel/QelBinary.h>
#include <TarvelModel/QelCollec.h>
#include <TarvelModel/QelRawCollPV.h>
#include <TarvelModel/QelListValQelUnicodeString.h>
#include <TarvelModel/QelHashCodeCollec.h>
#include <TarvelModel/QelHashTable.h>
#include <TarvelModel/QelFile.h>
#include <TarvelModel/QelPath.h>
#include <TarvelModel/QelEnvironment.h>
#include <TarvelModel/QelTimer.h>
#include <TarvelModel/QelMsgCatalog.h>
#include <TarvelModel/QelCompression.h>
#include <TarvelModel/QelBaseUnknown.h>

// Containers
#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelListPtrTarvelNode.h>

// Node tree and transactions

// Values and metrics

// Domain nodes: objects, object classes and report containers

// Report writers

#endif
