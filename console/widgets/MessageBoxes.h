#pragma once

// Every message box of the console goes through this interface, so tests can answer them.
// The windows use MessageBoxes::current(); tests install a ScriptedMessageBoxes.

#include <QList>
#include <QString>

class QWidget;

class MessageBoxes
{
public:
    enum class Icon { None, Information, Warning, Critical };

    virtual ~MessageBoxes() = default;

    // OK and Cancel; true for OK (closing the box counts as Cancel).
    virtual bool askOkCancel(QWidget *parent, const QString &title, const QString &text,
                             Icon icon = Icon::Warning) = 0;
    // OK only.
    virtual void inform(QWidget *parent, const QString &title, const QString &text,
                        Icon icon = Icon::Information) = 0;

    // The boxes in use: the Qt boxes unless a test installed others.
    static MessageBoxes &current();
    // Installs boxes (nullptr: back to the Qt boxes); returns the ones installed before.
    // The caller keeps ownership.
    static MessageBoxes *install(MessageBoxes *boxes);
};

// Modal QMessageBox.
class QtMessageBoxes : public MessageBoxes
{
public:
    bool askOkCancel(QWidget *parent, const QString &title, const QString &text,
                     Icon icon) override;
    void inform(QWidget *parent, const QString &title, const QString &text, Icon icon) override;
};

// For a program run where nobody sees its windows (the offscreen or minimal platform): a
// modal box would wait for ever, so each box's title and text go to the standard error
// stream, and a question is answered Cancel.
class StreamMessageBoxes : public MessageBoxes
{
public:
    // Whether the application's platform draws into no screen.
    static bool nobodySees();

    bool askOkCancel(QWidget *parent, const QString &title, const QString &text,
                     Icon icon) override;
    void inform(QWidget *parent, const QString &title, const QString &text, Icon icon) override;
};

// Test double: records every box and answers OK/Cancel questions from a queue, then with
// the default answer (Cancel unless set otherwise). Installs itself while it lives.
class ScriptedMessageBoxes : public MessageBoxes
{
public:
    struct Shown
    {
        QString title;
        QString text;
        Icon icon = Icon::None;
        bool okCancel = false; // a question (OK/Cancel) rather than OK only
        bool answer = true;    // what the box returned (true for OK)
    };

    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes() override;

    void answerNext(bool ok) { m_answers.append(ok); }
    void setDefaultAnswer(bool ok) { m_default = ok; }

    const QList<Shown> &shown() const { return m_shown; }
    Shown last() const { return m_shown.isEmpty() ? Shown{} : m_shown.last(); }
    int count() const { return int(m_shown.size()); }
    void clear() { m_shown.clear(); m_answers.clear(); }

    bool askOkCancel(QWidget *parent, const QString &title, const QString &text,
                     Icon icon) override;
    void inform(QWidget *parent, const QString &title, const QString &text, Icon icon) override;

private:
    QList<Shown> m_shown;
    QList<bool> m_answers;
    bool m_default = false;
    MessageBoxes *m_previous = nullptr;
};
