SELECT * FROM book WHERE title = 'abc
x