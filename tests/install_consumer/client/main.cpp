/*
 * Uses the installed TarvelModel library as a client program and answers by exit code: 1 for a
 * wrong text length, 2 when the model or the execution cannot be set up, otherwise 0.
 */
#include <TarvelModel/TarvelModel.h>

#include <cstdio>

int main()
{
    QelUnicodeString text("installed");
    text.Append(QelUnicodeString(" client"));
    // 9 characters of "installed" and 7 of " client", with its space.
    if (text.GetLengthInChar() != 16)
        return 1;
    std::puts(text.CastToCharPtr());

    // A national-language metric takes its text from the installed catalog.
    TarvelExecution* execution = nullptr;
    TarvelMetric* metric = nullptr;
    if (TarvelReportService::InitTarvelModel() != QEL_S_OK ||
        TarvelReportService::CreateExecution(QelUnicodeString("Run"), execution) != QEL_S_OK)
        return 2;
    const long created = TarvelReportService::CreateMetric(execution, QelUnicodeString("Length"),
                                                           TarvelBasicNode::NlsStringKind,
                                                           QelUnicodeString("Units.Length"), 1, metric);
    QelString key;
    QelUnicodeString label;
    if (metric)
        metric->GetNlsValue(key, label);
    // The result of CreateMetric is printed, not tested, so it leaves the exit code alone.
    std::printf("CreateMetric Units.Length: %ld <%s>\n", created, label.CastToCharPtr());
    TarvelReportService::CloseTarvelModel();
    return 0;
}
