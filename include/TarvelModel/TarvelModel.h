#ifndef TARVEL_MODEL_H
#define TARVEL_MODEL_H

// The whole public interface of the library.

#include <TarvelModel/TarvelExport.h>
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

// Component model and SAX2 parsing
#include <TarvelModel/QelMetaClass.h>
#include <TarvelModel/QelInterfaceDictionary.h>
#include <TarvelModel/QelISAXAttributes.h>
#include <TarvelModel/QelISAXContentHandler.h>
#include <TarvelModel/QelISAXErrorHandler.h>
#include <TarvelModel/QelSAXDefaultHandler.h>
#include <TarvelModel/QelSAXInputSource.h>
#include <TarvelModel/QelSAXReader.h>

// Containers
#include <TarvelModel/QelHashTableMultiple.h>
#include <TarvelModel/QelListPtrTarvelNode.h>

// Node tree and transactions
#include <TarvelModel/TarvelBasicNode.h>
#include <TarvelModel/TarvelNode.h>
#include <TarvelModel/TarvelTransaction.h>

// Values and metrics
#include <TarvelModel/TarvelValue.h>
#include <TarvelModel/TarvelBasicMetric.h>
#include <TarvelModel/TarvelMetric.h>
#include <TarvelModel/TarvelOption.h>
#include <TarvelModel/TarvelAttribute.h>
#include <TarvelModel/TarvelClassAttribute.h>

// Domain nodes: objects, object classes and report containers
#include <TarvelModel/TarvelBaseObject.h>
#include <TarvelModel/TarvelObject.h>
#include <TarvelModel/TarvelClassObject.h>
#include <TarvelModel/TarvelMapping.h>
#include <TarvelModel/TarvelSet.h>
#include <TarvelModel/TarvelExecution.h>
#include <TarvelModel/TarvelEngine.h>
#include <TarvelModel/TarvelDataSource.h>
#include <TarvelModel/TarvelOptionSet.h>
#include <TarvelModel/TarvelNotification.h>
#include <TarvelModel/TarvelEnum.h>

// Report writers
#include <TarvelModel/TarvelStreamBuffer.h>
#include <TarvelModel/TarvelXMLStream.h>
#include <TarvelModel/TarvelJsonStream.h>

// Report loading
#include <TarvelModel/TarvelXMLHandler.h>

// Facade and recorders
#include <TarvelModel/TarvelReportService.h>
#include <TarvelModel/TarvelReportRecorder.h>

#endif
