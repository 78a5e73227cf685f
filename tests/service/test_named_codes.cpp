// The named constants of the public headers: each one must keep the value that
// reports, journal files and existing callers use, so a renumbering fails to
// compile here. The runtime table checks that each name stands for the code
// whose report text it claims.

#include <TarvelModel/QelResult.h>
#include <TarvelModel/TarvelModel.h>

#include "../../src/model/TarvelDomainNames.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using N = TarvelBasicNode;

// Value kinds.
static_assert(N::BooleanKind == 1 && N::IntegerKind == 2 && N::FloatKind == 4 && N::StringKind == 8);
static_assert(N::BinaryKind == 16 && N::DateKind == 32 && N::TimeStampKind == 64 && N::FileNameKind == 128);
// Every kind is a single bit, and the highest, 2048, still lies inside the low sixteen bits that
// ValueTypeMask covers. A kind moved above 0xFFFF would collide with the status flags.
static_assert(N::FolderPathKind == 256 && N::ObjectKind == 512 && N::NlsStringKind == 1024 && N::NodeKind == 2048);

// Filter bits and the library's own masks.
static_assert(N::AttributesFilter == 2 && N::ClassesFilter == 4 && N::OidsFilter == 8 && N::DataSourcesFilter == 16);
static_assert(N::PrivateNodesFilter == 64 && N::StyleSheetUrlFilter == 0x80 && N::PrivateInClearFilter == 0x100);
static_assert(N::NotifiedObjectsFilter == 0x10000 && N::SetMetricsFilter == 0x20000);
static_assert(N::NoHiddenFilter == 0x40000 && N::NoInactiveFilter == 0x80000);
// 127 is the sum of the seven lowest bits, 1 + 2 + 4 + 8 + 16 + 32 + 64. It therefore includes
// PrivateNodesFilter but neither 0x80 nor 0x100.
static_assert(N::TransactionFileFilter == 127 && N::CloseSaveFilter == 65563);
// The same number built from its parts: 1 + 2 + 8 + 16 + 65536 = 65563. ClassesFilter, 4, is not
// among them, so adding it to the mask fails here even if the literal above is updated.
static_assert(N::CloseSaveFilter == (1 | N::AttributesFilter | N::OidsFilter | N::DataSourcesFilter |
                                     N::NotifiedObjectsFilter));

// Report formats.
static_assert(N::XmlFormat == 1 && N::JsonFormat == 2);

// Trace categories and the option word.
static_assert(N::NewDeleteTrace == 0x1 && N::SearchTrace == 0x2 && N::XmlTrace == 0x4 && N::GuiTrace == 0x8);
static_assert(N::ReconciliationTrace == 0x10 && N::OidTrace == 0x20 && N::ServiceTrace == 0x40);
static_assert(N::TransactionTrace == 0x80 && N::MetricTrace == 0x100 && N::OptionalTrace == 0x200);
static_assert(N::CompactObjectOption == 1);

// Node type codes.
static_assert(N::BasicNodeCode == 0 && N::TransactionCode == 1 && N::NodeCode == 2 && N::SetCode == 6);
// A code contains the bits of the broader codes it belongs to: 6 = 4 + 2, 14 = 8 + 6, 22 = 16 + 6
// and 38 = 32 + 6. That is why a search for code 2 can find nodes of more specific types. A new
// code needs a bit of its own besides the shared ones.
static_assert(N::EngineCode == 14 && N::ExecutionCode == 22 && N::OptionSetCode == 38);
static_assert(N::NotificationCode == 66 && N::DataSourceCode == 130 && N::BaseObjectCode == 258);
// Mapping and object extend the base object code: 770 = 512 + 258 and 1282 = 1024 + 258. The class
// object does not; 2050 = 2048 + 2 shares only the node bit with them.
static_assert(N::MappingCode == 770 && N::ObjectCode == 1282 && N::ClassObjectCode == 2050);
// Metric, attribute and option all contain 4098: 12290 = 8192 + 4098, 20482 = 16384 + 4098 and
// 36866 = 32768 + 4098. Enum and class attribute add one bit to the node code alone.
static_assert(N::BasicMetricCode == 4098 && N::MetricCode == 12290 && N::AttributeCode == 20482);
static_assert(N::OptionCode == 36866 && N::EnumCode == 65538 && N::ClassAttributeCode == 131074);

// Status word bits.
static_assert(N::ValueTypeMask == 0xFFFF && N::ValueSetStatus == 0x10000 && N::LockedStatus == 0x20000);
// The flags start directly above the sixteen bits of ValueTypeMask, so one word can hold a value
// kind and any mix of flags without overlap.
static_assert(N::InactiveStatus == 0x40000 && N::HiddenStatus == 0x80000 && N::DummyStatus == 0x100000);
static_assert(N::SensitiveStatus == 0x200000 && N::DeletedStatus == 0x400000 && N::PrivateStatus == 0x800000);

// Transaction events and states.
static_assert(N::CreationEvent == 1 && N::DeletionEvent == 2 && N::DataModificationEvent == 4);
static_assert(N::SetModificationEvent == 8 && N::PropertyModificationEvent == 16);
static_assert(TarvelTransaction::NoneState == 0 && TarvelTransaction::OpenState == 1);
static_assert(TarvelTransaction::CloseState == 2 && TarvelTransaction::StoppedState == 4);

// Object types and properties.
static_assert(TarvelNode::Unknown == 0 && TarvelNode::Reference == 1 && TarvelNode::Port == 2);
// Object types are consecutive numbers, unlike the node codes: 3 is Connection and not Reference
// combined with Port, so they must not be joined in a mask.
static_assert(TarvelNode::Connection == 3 && TarvelNode::Instance == 4 && TarvelNode::Representation == 5);
static_assert(TarvelNode::RepInstance == 6 && TarvelNode::Entity == 7 && TarvelNode::Relation == 8);
using O = TarvelBaseObject;
// Properties are single bits because one object may carry several; the sample run in
// test_report_bytes.cpp sets UpdateProperty and BySelectionProperty on the same assembly.
static_assert(O::BySelectionProperty == 0x1 && O::ByCompletionProperty == 0x2 && O::PublishProperty == 0x4);
static_assert(O::FilteredProperty == 0x8 && O::ImportProperty == 0x10 && O::CreateProperty == 0x20);
static_assert(O::UpdateProperty == 0x40 && O::DeleteProperty == 0x80 && O::IgnoreProperty == 0x100);
static_assert(O::WithOwnershipProperty == 0x200 && O::WithDelegationProperty == 0x400);
static_assert(O::OnlyReferenceProperty == 0x800 && O::WaivedProperty == 0x1000);

// Statuses of executions and engines, severities of notifications.
static_assert(TarvelExecution::UnknownStatus == 0 && TarvelExecution::SucceededStatus == 1);
static_assert(TarvelExecution::WarningStatus == 2 && TarvelExecution::ErrorStatus == 4);
static_assert(TarvelExecution::AbortStatus == 8);
// The engine repeats the values of the execution. The name table further down goes through the
// execution's constants only, so these two lines are what keeps its texts valid for engine
// statuses.
static_assert(TarvelEngine::UnknownStatus == 0 && TarvelEngine::SucceededStatus == 1);
static_assert(TarvelEngine::WarningStatus == 2 && TarvelEngine::ErrorStatus == 4 && TarvelEngine::AbortStatus == 8);
using S = TarvelNotification;
// One bit per severity. A number in between such as 3 is no severity, and CreateNotification
// answers it with QEL_E_FAIL.
static_assert(S::TraceSeverity == 1 && S::DebugSeverity == 2 && S::InfoSeverity == 4 && S::WarningSeverity == 8);
static_assert(S::ErrorSeverity == 16 && S::FatalSeverity == 32);

// Writer options and encodings.
static_assert(TarvelStreamBuffer::cReportOption == 1 && TarvelStreamBuffer::cGrowMode == 2);
static_assert(TarvelStreamBuffer::cEncodingBlock == 4 && TarvelStreamBuffer::cLineBreaks == 8);
static_assert(TarvelStreamBuffer::cPlainEncoding == 0 && TarvelStreamBuffer::cCompressedBase64 == 1);

// Result codes.
static_assert(QEL_S_OK == 0 && QEL_S_FALSE == 1);
// The top bit of each failure code is set, so as a signed 32-bit number it is negative. Callers
// can tell a failure by result < 0, while 0 and 1 both count as no failure.
static_assert(QEL_E_FAIL == static_cast<int32_t>(0x80004005u) && QEL_E_NOTIMPL == static_cast<int32_t>(0x80004001u));
static_assert(QEL_E_INVALIDARG == static_cast<int32_t>(0x80070057u));
static_assert(QEL_E_ACCESSDENIED == static_cast<int32_t>(0x80070005u));
static_assert(QEL_E_NOTFOUND == static_cast<int32_t>(0x80070002u));

struct NamedCode
{
    int Code;
    const char* Name;
};

// Gives an empty string when the text has no character pointer, because building a std::string
// from a null pointer is undefined.
std::string Text(const QelUnicodeString& text)
{
    return text.CastToCharPtr() ? text.CastToCharPtr() : "";
}
} // namespace

// Each named code gives the text that the report writes for it.
TEST(NamedCodes, NamesGiveTheirReportTexts)
{
    const NamedCode kinds[] = {
        {N::BooleanKind, "boolean"},   {N::IntegerKind, "integer"},      {N::FloatKind, "float"},
        {N::StringKind, "string"},     {N::BinaryKind, "binary"},        {N::DateKind, "date"},
        {N::TimeStampKind, "timestamp"}, {N::FileNameKind, "file"},      {N::FolderPathKind, "folder"},
        {N::ObjectKind, "Object"},     {N::NlsStringKind, "nls_string"}, {N::NodeKind, "Node"}};
    for (const NamedCode& k : kinds)
        EXPECT_EQ(Text(N::GetValueTypeName(k.Code)), k.Name) << k.Code;

    const NamedCode types[] = {
        {TarvelNode::Unknown, "Unknown"},         {TarvelNode::Reference, "Reference"},
        {TarvelNode::Port, "Port"},               {TarvelNode::Connection, "Connection"},
        {TarvelNode::Instance, "Instance"},       {TarvelNode::Representation, "Representation"},
        {TarvelNode::RepInstance, "RepInstance"}, {TarvelNode::Entity, "Entity"},
        {TarvelNode::Relation, "Relation"}};
    // The rows hold plain ints so that one struct serves all the tables; C++ does not turn an int
    // into an enum by itself, hence the cast.
    for (const NamedCode& t : types)
        EXPECT_EQ(Text(O::GetObjectTypeName(static_cast<TarvelNode::TarvelObjectType>(t.Code))), t.Name);

    const NamedCode statuses[] = {{TarvelExecution::SucceededStatus, "Succeeded"},
                                  {TarvelExecution::WarningStatus, "Warning"},
                                  {TarvelExecution::ErrorStatus, "Error"},
                                  {TarvelExecution::AbortStatus, "Abort"},
                                  {TarvelExecution::UnknownStatus, "Unknown"}};
    // StatusName returns a C string, so the characters are compared. EXPECT_EQ would compare two
    // addresses.
    for (const NamedCode& s : statuses)
        EXPECT_STREQ(TarvelDomainNames::StatusName(s.Code), s.Name);

    const NamedCode severities[] = {{S::TraceSeverity, "Trace"},     {S::DebugSeverity, "Debug"},
                                    {S::InfoSeverity, "Info"},       {S::WarningSeverity, "Warning"},
                                    {S::ErrorSeverity, "Error"},     {S::FatalSeverity, "Fatal"}};
    for (const NamedCode& s : severities)
        EXPECT_STREQ(TarvelDomainNames::SeverityName(s.Code), s.Name);

    // The two rows with "?" are codes that have no report text of their own: the plain node and
    // the basic metric, both of which are contained in more specific codes.
    const NamedCode nodeTypes[] = {
        {N::TransactionCode, "Transaction"}, {N::SetCode, "Set"},           {N::EngineCode, "Engine"},
        {N::ExecutionCode, "Execution"},     {N::OptionSetCode, "OptionSet"}, {N::NotificationCode, "Notification"},
        {N::DataSourceCode, "DataSource"},   {N::BaseObjectCode, "BaseObject"}, {N::MappingCode, "Mapping"},
        {N::ObjectCode, "Object"},           {N::ClassObjectCode, "ClassObject"}, {N::MetricCode, "Metric"},
        {N::AttributeCode, "Attribute"},     {N::OptionCode, "Option"},     {N::EnumCode, "Enum"},
        {N::ClassAttributeCode, "ClassAttr"}, {N::NodeCode, "?"},           {N::BasicMetricCode, "?"}};
    // The code is added to the failure message because two rows share the text "?" and could not
    // be told apart by name.
    for (const NamedCode& t : nodeTypes)
        EXPECT_EQ(Text(N::GetTypeName(t.Code)), t.Name) << t.Code;
}
