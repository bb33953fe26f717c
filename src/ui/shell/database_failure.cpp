/*
 * Explains to the user why the books could not be opened. reason picks one sentence from the state
 * of the file or, failing that, from the error text; message sets it between the path and the
 * advice; makeBox puts the result in a message box. Nothing here opens the database or writes to
 * the file: the path is only inspected.
 */
#include "ui/shell/database_failure.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

QString DatabaseFailure::reason(const QString& path, const QString& error)
{
    // The file's own state says more than SQLite, which reports most of these as "unable to open database file".
    const QFileInfo file(path);
    QString words;
    // The first match wins. A folder also exists, so it is tested before the permissions, and the
    // file's state comes before the error text. A missing file passes all the state tests and is
    // judged by the error text alone, whose matches are case-sensitive.
    if (path.isEmpty())
        words = u"문서 폴더를 찾을 수 없습니다."_s;
    else if (file.isDir())
        words = u"같은 이름의 폴더가 있습니다."_s;
    else if (file.exists() && !file.isReadable())
        words = u"이 사용자에게 읽기 권한이 없습니다 (소유자: %1)."_s.arg(file.owner());
    else if (file.exists() && !file.isWritable())
        words = u"이 사용자에게 쓰기 권한이 없습니다 (소유자: %1)."_s.arg(file.owner());
    else if (error.contains(u"file is not a database"_s))
        words = u"SQLite 데이터베이스 파일이 아닙니다."_s;
    else if (error.contains(u"malformed"_s))
        words = u"파일이 손상되었습니다."_s;
    else if (error.contains(u"locked"_s) || error.contains(u"busy"_s))
        words = u"다른 프로그램이 파일을 사용하고 있습니다."_s;
    else
        words = u"파일을 열 수 없습니다."_s;
    // Qt's driver adds which of its steps failed, which says nothing to a user.
    QString detail = error;
    for (const QString& step :
         {u"Unable to execute statement"_s, u"Unable to fetch row"_s, u"Error opening database"_s})
        detail.remove(step);
    // Removing the phrases can leave stray spaces or nothing at all. "unable to open database file
    // Error opening database" becomes "unable to open database file" in brackets after the
    // sentence; an empty rest adds no brackets.
    detail = detail.simplified();
    return detail.isEmpty() ? words : words + u" ("_s + detail + u")"_s;
}

QString DatabaseFailure::message(const QString& path, const QString& error)
{
    return u"장부 파일을 열 수 없습니다.\n\n파일: "_s + (path.isEmpty() ? u"-"_s : QDir::toNativeSeparators(path)) +
           u"\n이유: "_s + reason(path, error) +
           u"\n\n빈 장부로 시작하지 않고, 파일에는 아무것도 쓰지 않았습니다. 파일의 위치와 권한을 확인한 뒤 다시 "
           u"시작하세요."_s;
}

QMessageBox* DatabaseFailure::makeBox(const QString& path, const QString& error)
{
    // The box has no parent and is not shown here. It frees itself on closing, so the caller must
    // not use the pointer after that.
    auto* box =
        new QMessageBox(QMessageBox::Critical, u"Zelvo AI; Accounting Agent"_s, message(path, error), QMessageBox::Ok);
    box->setObjectName(u"databaseFailureMessageBox"_s);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->button(QMessageBox::Ok)->setText(u"닫기"_s);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    return box;
}
