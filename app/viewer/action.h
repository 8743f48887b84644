#pragma once

#include <QCoreApplication>
#include <QString>

// A named command of the viewer: changes one setting when run. The description
// is kept untranslated and translated when asked, so it follows the language.
class Action
{
public:
    // A prefix and a label of the translation context, translated separately and joined.
    Action(const char *context, const char *prefix, const char *label)
        : m_context(context)
        , m_prefix(prefix)
        , m_label(label)
    { }
    virtual ~Action() = default;
    // False when there is nothing to run.
    virtual bool run() = 0;

    QString description() const
    {
        const QString prefix = QCoreApplication::translate(m_context, m_prefix);
        return m_label ? prefix + QCoreApplication::translate(m_context, m_label) : prefix;
    }

private:
    const char *m_context;
    const char *m_prefix;
    const char *m_label;
};

template <class Target, class Result> class ActionImpl : public Action
{
public:
    typedef Result (Target::*Operation)();

    ActionImpl(const char *context, const char *description, Target *target, Operation operation)
        : Action(context, description, nullptr)
        , m_target(target)
        , m_operation(operation)
    { }

    bool run() override
    {
        if (!m_target || !m_operation)
            return false;
        (m_target->*m_operation)();
        return true;
    }

private:
    Target *m_target;
    Operation m_operation;
};

template <class Target, class Result, class Argument> class ActionImplWithArgument : public Action
{
public:
    typedef Result (Target::*Operation)(Argument);

    ActionImplWithArgument(const char *context, const char *prefix, const char *label, Target *target,
                           Operation operation, Argument argument)
        : Action(context, prefix, label)
        , m_target(target)
        , m_operation(operation)
        , m_argument(argument)
    { }

    bool run() override
    {
        if (!m_target || !m_operation)
            return false;
        (m_target->*m_operation)(m_argument);
        return true;
    }

private:
    Target *m_target;
    Operation m_operation;
    Argument m_argument;
};
