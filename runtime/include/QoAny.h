/*
 * Keeps one value of a caller-chosen copyable type in a heap-allocated holder behind an abstract
 * base; a null pointer means empty. Copying goes through the base's virtual clone, because the
 * static type is lost once the value is stored. Copying assignments build the new holder first and
 * swap it in, so a throwing copy leaves the old value intact.
 */
#pragma once
// A type-erased holder of one value. Copying a QoAny copies the held value.

#include <type_traits>
#include <typeinfo>
#include <utility>

class QoAny {
public:
    class placeholder {
    public:
        virtual ~placeholder() { }
        virtual const std::type_info& getType() const = 0;
        virtual placeholder* clone() const = 0;
    };

    template <class T> class holder : public placeholder {
    public:
        explicit holder(const T& value)
            : held(value)
        {
        }
        const std::type_info& getType() const override { return typeid(T); }
        placeholder* clone() const override { return new holder(held); }
        T held;
    };

    QoAny() = default;
    // Excludes QoAny and classes derived from it, so passing one copies its content instead of
    // nesting it in a holder.
    template <class T, class = std::enable_if_t<!std::is_base_of_v<QoAny, std::decay_t<T>>>>
    QoAny(const T& value)
        : content(new holder<T>(value))
    {
    }
    QoAny(const QoAny& other)
        : content(other.content ? other.content->clone() : nullptr)
    {
    }
    QoAny(QoAny&& other) noexcept
        : content(other.content)
    {
        other.content = nullptr;
    }
    ~QoAny() { delete content; }

    QoAny& operator=(const QoAny& other)
    {
        QoAny copy(other);
        std::swap(content, copy.content);
        return *this;
    }
    QoAny& operator=(QoAny&& other) noexcept
    {
        // The previous value moves into `other` and lives until that object is destroyed or
        // assigned again.
        std::swap(content, other.content);
        return *this;
    }
    // Replaces the content with a holder of `value`.
    template <class T, class = std::enable_if_t<!std::is_base_of_v<QoAny, std::decay_t<T>>>>
    QoAny& operator=(const T& value)
    {
        QoAny copy(value);
        std::swap(content, copy.content);
        return *this;
    }

    bool empty() const { return content == nullptr; }
    // typeid(void) when empty.
    const std::type_info& getType() const { return content ? content->getType() : typeid(void); }

    // The held value when it is exactly a T, otherwise null.
    template <class T> T* cast()
    {
        // The exact type match makes the downcast valid; a held int is not found as a long.
        return (content && content->getType() == typeid(T)) ? &static_cast<holder<T>*>(content)->held
                                                            : nullptr;
    }
    template <class T> const T* cast() const { return const_cast<QoAny*>(this)->cast<T>(); }

protected:
    placeholder* content = nullptr;
};
