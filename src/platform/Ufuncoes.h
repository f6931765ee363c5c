#pragma once

// Common routines shared by every window: password scrambling, Portuguese
// date texts, small text helpers and the settings file.

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// Offset of the text shift that scrambles the database password (SENHA) in
// the settings file. Written by the installation dialog, read at start-up and
// by the backup window: never change it, or existing files stop working.
constexpr int kIniPasswordShift = 73;

// Each byte raised (ShiftText) or lowered (UnshiftText) by n, modulo 256.
// Any n works, negative or above 255; UnshiftText(ShiftText(t, n), n) == t.
QByteArray ShiftText(const QByteArray &text, int n);
QByteArray UnshiftText(const QByteArray &text, int n);
// Same on text, through Windows-1252 (characters outside it become '?').
QString ShiftText(const QString &text, int n);
QString UnshiftText(const QString &text, int n);

// The text repeated count times; empty for count <= 0.
QString RepeatText(const QString &text, int count);

// "Segunda-Feira, 5 de Janeiro de 2009": today's date, or the given one.
QString LongDateText();
QString LongDateText(const QDate &date);

// "Janeiro".."Dezembro"; empty for an invalid date or month.
QString MonthName(const QDate &date);
QString MonthName(int month);
// "Domingo".."Sábado" (Qt day of week 1 = Monday .. 7 = Sunday); empty when out of range.
QString WeekdayName(int qtDayOfWeek);

// Every blank replaced by '%', so "JOSE SILVA" matches through LIKE the names
// holding those words in that order.
QString SpacesToWildcards(const QString &text);
