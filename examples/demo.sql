-- A small shop: customers, products, orders, and two years of regional sales.
-- Run by scripts/demo into an empty SQLite file; every statement is plain SQL.
create table customers (
  id integer primary key,
  name text not null,
  city text,
  card_number integer,      -- 16 digits: exported as text so no digit is lost
  joined date
);
insert into customers values (1, 'Ada Lovelace', 'London', 4111111111111111, '2021-03-05');
insert into customers values (2, 'Émile Zola', 'Paris', 5500005555555559, '2022-07-14');
insert into customers values (3, 'Grace "Amazing" Hopper', 'New York', null, '2020-12-09');
insert into customers values (4, 'Søren Kierkegaard', 'København', 340000000000009, '2023-01-31');
insert into customers values (5, 'Zhang Heng', '南阳', null, null);

create table products (
  id integer primary key,
  name text not null,
  price numeric(10,2),
  weight_kg real,
  note text
);
insert into products values (1, 'Teapot', 24.90, 1.2, 'glazed
two lines');
insert into products values (2, 'Cup', 6.50, 0.25, null);
insert into products values (3, 'Kettle', 39.00, 1.75, 'stainless steel');
insert into products values (4, 'Spoon', 1.20, 0.03, '');

create table orders (
  id integer primary key,
  customer_id integer references customers(id),
  product_id integer references products(id),
  quantity integer,
  ordered_at timestamp,
  amount numeric(12,2)
);
insert into orders values (1001, 1, 1, 2, '2024-03-05 09:15:00', 49.80);
insert into orders values (1002, 2, 2, 6, '2024-03-05 11:02:30', 39.00);
insert into orders values (1003, 3, 3, 1, '2024-03-06 16:45:10', 39.00);
insert into orders values (1004, 1, 4, 12, '2024-03-07 08:00:00', 14.40);
insert into orders values (1005, 4, 1, 1, '2024-03-08 19:30:00', 24.90);
insert into orders values (1006, 5, 2, 4, '2024-03-09 12:00:00', 26.00);

create table sales_2023 (region text, quarter integer, revenue numeric(12,2), units integer);
insert into sales_2023 values ('North', 1, 12500.50, 410);
insert into sales_2023 values ('North', 2, 13880.00, 455);
insert into sales_2023 values ('South', 1, 9100.25, 300);
insert into sales_2023 values ('South', 2, 9975.75, 328);

create table sales_2024 (region text, quarter integer, revenue numeric(12,2), units integer);
insert into sales_2024 values ('North', 1, 14020.00, 470);
insert into sales_2024 values ('North', 2, 15110.40, 498);
insert into sales_2024 values ('South', 1, 10240.10, 339);
insert into sales_2024 values ('South', 2, 11005.90, 362);
