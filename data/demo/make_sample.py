#!/usr/bin/env python3
"""Writes books.txt, the demo's sample of 300 book records (150 Korean,
150 English) in the tagged-text form of loader.xml. The sentences are the
Quarvel team's own, combined at random from the lists below with a fixed
seed, so the file is the same on every run. Licence: CC0 1.0 (public
domain dedication); see README in this folder."""
import random

random.seed(20261219)

KO_TOPICS = ["도서관", "강", "산", "바다", "도시", "기차", "정원", "시장", "학교", "숲"]
KO_ADJ = ["조용한", "오래된", "푸른", "작은", "넓은", "따뜻한", "새로운", "먼"]
KO_SENT = [
    "{a} {t}에 관한 이야기를 담은 책이다.",
    "저자는 {t}의 역사를 쉽게 설명한다.",
    "{t} 근처에서 자란 아이들의 하루를 그린다.",
    "이 책은 {a} {t_eul} 여행하며 쓴 기록이다.",
    "독자는 {t_gwa} 사람들의 관계를 다시 생각하게 된다.",
    "{a} 계절마다 {t_eun} 다른 얼굴을 보여 준다.",
]
KO_NAMES = ["김하늘", "이서준", "박지민", "최윤서", "정민호", "한소라", "오태양", "윤가람"]

EN_TOPICS = ["library", "river", "mountain", "harbour", "city", "railway", "garden", "market", "school", "forest"]
EN_ADJ = ["quiet", "old", "blue", "small", "wide", "warm", "new", "distant"]
EN_SENT = [
    "A book about the {a} {t} and the people who live beside it.",
    "The author explains the history of the {t} in plain words.",
    "It follows one day of the children who grew up near the {t}.",
    "These are the notes of a journey through the {a} {t}.",
    "Readers come to think again about the {t} and its neighbours.",
    "In every season the {a} {t} shows another face.",
]
EN_NAMES = ["Ada Moss", "Ben Hale", "Cora Lund", "Dev Rao", "Eli Park", "Fay Stone", "Gus Wren", "Ivy Holt"]


def particles(word):
    """The object, topic and 'and' particles that follow the word."""
    last = ord(word[-1]) - 0xAC00
    closed = 0 <= last < 11172 and last % 28 != 0
    return {"t_eul": word + ("을" if closed else "를"), "t_eun": word + ("은" if closed else "는"),
            "t_gwa": word + ("과" if closed else "와")}


def record(i, korean):
    topics, adj, sent, names = (KO_TOPICS, KO_ADJ, KO_SENT, KO_NAMES) if korean else (
        EN_TOPICS, EN_ADJ, EN_SENT, EN_NAMES)
    t = random.choice(topics)
    a = random.choice(adj)
    extra = particles(t) if korean else {}
    para = " ".join(random.choice(sent).format(a=a, t=t, **extra) for _ in range(3))
    title = (f"{a} {t}" if korean else f"The {a.capitalize()} {t.capitalize()}")
    author = random.choice(names)
    return (f"@BOOK\n#ID={i:04d}\n#BKTITLE={title}\n#HBKTITLE={title}\n#AUTHOR={author}\n"
            f"#HAUTHOR={author}\n#MAKEBKTITLE={title} / {author}\n#PARAINFO={para}\n")


with open("books.txt", "w", encoding="utf-8") as out:
    for i in range(1, 301):
        out.write(record(i, i % 2 == 1))
