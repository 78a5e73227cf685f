#include <TarvelModel/TarvelReportService.h>

#include "TarvelRecorderCore.h"

// The static facade is one model like a recorder's, kept in the facade's
// public pointers and driven from one thread at a time: it takes no lock.

TarvelNode* TarvelReportService::_xTarvelModelRoot = nullptr;
TarvelSet* TarvelReportService::_xObjectSet = nullptr;
TarvelDataSource* TarvelReportService::_xDefaultDataSource = nullptr;

namespace
{
// Built at load time from constants (nothing to construct or destroy), so
// that it is there before any caller and outlives every one of them.
TarvelRecorderCore _xFacade("TarvelReportService", TarvelReportService::_xTarvelModelRoot,
                            TarvelReportService::_xObjectSet, TarvelReportService::_xDefaultDataSource);
} // namespace

long TarvelReportService::InitTarvelModel()
{
    return _xFacade.InitTarvelModel();
}

long TarvelReportService::CloseTarvelModel()
{
    return _xFacade.CloseTarvelModel();
}

long TarvelReportService::DumpTarvelModel()
{
    return _xFacade.DumpTarvelModel();
}

long TarvelReportService::LoadReport(const QelUnicodeString& fileName, QelUnicodeString& message)
{
    return _xFacade.LoadReport(fileName, message);
}

long TarvelReportService::CreateExecution(const QelUnicodeString& name, TarvelExecution*& execution)
{
    return _xFacade.CreateExecution(name, execution);
}

long TarvelReportService::SetExecutionAsCurrent(TarvelExecution* execution)
{
    return _xFacade.SetExecutionAsCurrent(execution);
}

long TarvelReportService::CreateEngine(TarvelExecution* execution, const QelUnicodeString& name,
                                       TarvelEngine*& engine)
{
    return _xFacade.CreateEngine(execution, name, engine);
}

long TarvelReportService::CreateObject(TarvelNode::TarvelObjectType type, const QelString& oid, TarvelObject*& object,
                                       TarvelClassObject* objectClass)
{
    return _xFacade.CreateObject(type, oid, object, objectClass);
}

long TarvelReportService::CreateObjectClass(TarvelNode::TarvelObjectType type, const QelUnicodeString& name,
                                            TarvelClassObject*& objectClass, TarvelDataSource* dataSource)
{
    return _xFacade.CreateObjectClass(type, name, objectClass, dataSource);
}

long TarvelReportService::CreateAttributeClass(TarvelClassObject* objectClass, const QelUnicodeString& name,
                                               int valueType, TarvelClassAttribute*& classAttribute)
{
    return _xFacade.CreateAttributeClass(objectClass, name, valueType, classAttribute);
}

long TarvelReportService::CreateAttribute(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                          const QelUnicodeString& value, int setValue, TarvelAttribute*& attribute)
{
    return _xFacade.CreateAttribute(father, name, valueType, value, setValue, attribute);
}

long TarvelReportService::CreateAttribute(TarvelNode* father, const QelUnicodeString& name,
                                          const QelListValQelUnicodeString& values, int setValue,
                                          TarvelAttribute*& attribute)
{
    return _xFacade.CreateAttribute(father, name, values, setValue, attribute);
}

long TarvelReportService::CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                       const QelUnicodeString& value, int setValue, TarvelMetric*& metric)
{
    return _xFacade.CreateMetric(father, name, valueType, value, setValue, metric);
}

long TarvelReportService::CreateMetric(TarvelNode* father, const QelUnicodeString& name, int valueType,
                                       TarvelMetric*& metric)
{
    return _xFacade.CreateMetric(father, name, valueType, metric);
}

long TarvelReportService::CreateNotification(TarvelNode* father, int severity, const QelUnicodeString& name,
                                             const QelUnicodeString& message, TarvelNotification*& notification)
{
    return _xFacade.CreateNotification(father, severity, name, message, notification);
}

long TarvelReportService::CreateOption(TarvelExecution* execution, const QelUnicodeString& group,
                                       const QelUnicodeString& key, int valueType,
                                       const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                                       int setValue, int lockStatus, TarvelOption*& option)
{
    return _xFacade.CreateOption(execution, group, key, valueType, defaultValue, value, setValue, lockStatus, option);
}

long TarvelReportService::CreateOption(TarvelExecution* execution, const QelUnicodeString& key, int valueType,
                                       const QelUnicodeString& defaultValue, const QelUnicodeString& value,
                                       int setValue, int lockStatus, TarvelOption*& option)
{
    return _xFacade.CreateOption(execution, key, valueType, defaultValue, value, setValue, lockStatus, option);
}

long TarvelReportService::SearchByOid(int type, const QelString& oid, QelListPtrTarvelNode& found)
{
    return _xFacade.SearchByOid(type, oid, found);
}

long TarvelReportService::SaveReport(const QelUnicodeString& fileName, const QelUnicodeString& styleSheet, int filter,
                                     int format)
{
    return _xFacade.SaveReport(fileName, styleSheet, filter, format);
}

long TarvelReportService::SaveReport(const QelUnicodeString& fileName, int filter, int format)
{
    return _xFacade.SaveReport(fileName, filter, format);
}
