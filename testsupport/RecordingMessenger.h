#pragma once
#include "Messenger.h"

#include <QStringList>

namespace zqtest {

// Takes the place of the message boxes while a test runs, so that nothing modal
// blocks it: keeps what would have been shown and answers every question with
// `answer`.
struct RecordingMessenger : zq::core::Messenger {
    // Where the questions go: apart (confirmations only), or also among the
    // messages, in the order everything came (for tests that look at all shown).
    enum Questions { QuestionsApart, QuestionsAmongMessages };

    explicit RecordingMessenger(Questions questions = QuestionsApart) : m_questions(questions) {}

    QStringList messages;      // errors and infos (and questions, see above), in order
    QStringList confirmations; // the questions asked
    QStringList errors;        // the errors alone
    QStringList infos;         // the infos alone, each as "title: text"
    bool answer = true;

    void error(const QString &text, const QString &) override
    {
        messages << text;
        errors << text;
    }
    void info(const QString &text, const QString &title) override
    {
        messages << text;
        infos << title + QStringLiteral(": ") + text;
    }
    bool confirm(const QString &text, const QString &) override
    {
        if (m_questions == QuestionsAmongMessages)
            messages << text;
        confirmations << text;
        return answer;
    }

    // Forgets everything and answers yes again.
    void reset()
    {
        messages.clear();
        confirmations.clear();
        errors.clear();
        infos.clear();
        answer = true;
    }

private:
    Questions m_questions;
};

// Keeps numbered messages by their number (`ids`) instead of their text; a
// numbered question is answered with `answer`.
struct NumberedRecorder : RecordingMessenger {
    using RecordingMessenger::RecordingMessenger;
    QStringList ids;
    bool numbered(const QString &id, bool withConfirm, QWidget *) override
    {
        ids << id;
        return withConfirm ? answer : false;
    }
};

} // namespace zqtest
