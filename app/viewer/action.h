#pragma once

#include <QString>

// A named command of the viewer: changes one setting when run.
class Action
{
public:
    explicit Action(const QString &description) : m_description(description) {}
    virtual ~Action() = default;
    // False when there is nothing to run.
    virtual bool run() = 0;

    QString description() const { return m_description; }

private:
    QString m_description;
};

template <class Target, class Result>
class ActionImpl : public Action
{
public:
    typedef Result (Target::*Operation)();

    ActionImpl(const QString &description, Target *target, Operation operation)
        : Action(description), m_target(target), m_operation(operation)
    {
    }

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

template <class Target, class Result, class Argument>
class ActionImplWithArgument : public Action
{
public:
    typedef Result (Target::*Operation)(Argument);

    ActionImplWithArgument(const QString &description, Target *target, Operation operation,
                           Argument argument)
        : Action(description), m_target(target), m_operation(operation), m_argument(argument)
    {
    }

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
