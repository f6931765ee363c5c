#pragma once
// What the collection rules hand back: a value, or the reason it cannot be
// made, naming the field at fault in the words the user sees. Nothing is ever
// cut or rounded into a different value to make it fit.

#include <QString>
#include <optional>
#include <utility>

namespace collection {

struct Refusal
{
    QString field; // "Agência", "Valor", ... as the user knows it
    QString message; // the whole sentence, in Portuguese
};

template<typename T>
class Checked
{
public:
    Checked(T value) : m_value(std::move(value)) { }
    Checked(Refusal refusal) : m_refusal(std::move(refusal)) { }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const Refusal &refusal() const { return m_refusal; }

private:
    std::optional<T> m_value;
    Refusal m_refusal;
};

inline Refusal refuse(const QString &field, const QString &message)
{
    return Refusal {field, message};
}

} // namespace collection
