#pragma once

#include "admin/Passwords.h"

#include <QValidator>

namespace admin {

// Logins and passwords: letters become capitals as they are typed.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = UpperCaseTyping(input);
        return Acceptable;
    }
};

} // namespace admin
