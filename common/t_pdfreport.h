#pragma once

#include <QString>

// The report settings: what the PDF report says about the store.
struct t_PdfReport
{
    QString storeName;
    QString storeAddress;
    QString storeLogoDir;           // path of the logo image the user chose
    double visualExamHandle1 = 1.0; // the report's result threshold
    double visualExamHandle2 = 100.0;
    QString customMessage;
    int customMessageCheck = 0; // 1 when the custom message is printed
};
